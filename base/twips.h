// SPDX-License-Identifier: GPL-3.0-or-later
// Twips (1/1440 inch) are the unit of every position and size; pixels exist only at the toolkit boundary.
#pragma once

namespace vitrello {

constexpr double kTwipsPerInch = 1440.0;

// Twips of one screen pixel for a logical resolution in dots per inch (15 at 96 DPI).
constexpr double TwipsPerPixel(double dotsPerInch) { return kTwipsPerInch / dotsPerInch; }

// The nearest whole pixel of a twips distance.
int TwipsToPixels(double twips, double twipsPerPixel);

constexpr double PixelsToTwips(double pixels, double twipsPerPixel) { return pixels * twipsPerPixel; }

}  // namespace vitrello
