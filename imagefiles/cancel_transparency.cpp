// Options > Cancel Transparency: switches the transparency flag of a saved GIF off again.
#include "app/main_window.h"

namespace vitrello {

void GIFForm::mnuDeleteTransClick() {}

}  // namespace vitrello
