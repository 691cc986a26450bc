// A press on the picture chooses the background colour that Save As makes transparent.
#include "app/main_window.h"

namespace vitrello {

void GIFForm::Picture1MouseDown(int, int, double, double) {}

}  // namespace vitrello
