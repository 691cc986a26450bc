// SPDX-License-Identifier: GPL-3.0-or-later
// The toolbar's pictures, drawn here from shapes: 24 x 22 pixels in the 16 standard colours, at any
// display scale (48 x 44 device pixels at 2, 72 x 66 at 3). Image i (1-3) shows
// its normal picture from i + 20 and its pressed picture from i + 40: open (a yellow folder with a curved
// arrow), save (a floppy disk), help (a cyan question mark); raised face when normal, sunken and moved one
// pixel right and down when pressed.
#pragma once

#include <QImage>

namespace vitrello {

constexpr int kToolbarPictureWidth = 24;
constexpr int kToolbarPictureHeight = 22;

// The picture of toolbar image `index` (1-3 and 21-23 normal, 41-43 pressed), drawn for the display
// scale `scale`: its size in device pixels is 24 x 22 times the scale, its device pixel ratio the scale.
QImage ToolbarPicture(int index, qreal scale = 1);

}  // namespace vitrello
