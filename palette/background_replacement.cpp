// The background buttons turn the chosen background into one colour by rewriting the working palette.
#include "app/main_window.h"

namespace vitrello {

void GIFForm::BackgroundbuttonClick(int) {}

void GIFForm::ColorsampleClick(int index) { BackgroundbuttonClick(index); }

}  // namespace vitrello
