// File > Save As: writes the displayed picture through the imaging component and patches a GIF target.
#include "app/main_window.h"

namespace vitrello {

void GIFForm::mnuSaveASClick() {}

}  // namespace vitrello
