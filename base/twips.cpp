// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/twips.h"

#include <cmath>

namespace vitrello {

int TwipsToPixels(double twips, double twipsPerPixel) {
  // Halves round away from zero: at 15 twips per pixel, 22.5 gives 2 and -22.5 gives -2.
  return static_cast<int>(std::lround(twips / twipsPerPixel));
}

}  // namespace vitrello
