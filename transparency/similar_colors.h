// SPDX-License-Identifier: GPL-3.0-or-later
// Which pixels a transparent save makes transparent: those whose colour lies within a tolerance of the
// background colour and, when asked, only those connected to where the background was pressed. Works
// on any picture, paletted or true colour, whatever format is written afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/image.h"

namespace vitrello {

// The Similar Colors choices. The defaults are the exact behaviour: one colour, the whole picture.
struct SimilarColors {
  // 0-100: how far a colour may lie from the background colour, as the Euclidean distance in RGB over
  // the largest such distance (black to white), as ImageMagick's -fuzz counts it. Hundredths count.
  double tolerancePercent = 0;
  // Only the pixels reached from the pressed pixel through pixels within the tolerance (4-neighbour).
  bool connected = false;

  bool IsExact() const { return tolerancePercent <= 0 && !connected; }
};

// The largest tolerance.
inline constexpr double kMaxTolerancePercent = 100;

// The largest squared distance (dr^2 + dg^2 + db^2) within `percent` (0-100, in hundredths; beyond is
// held at 0 or 100), exactly.
std::int64_t LargestSquaredDistance(double percent);

// Whether colour lies within percent (0-100, in hundredths; beyond is held at 0 or 100) of background:
// sqrt(dr^2 + dg^2 + db^2) / (255 sqrt 3) <= percent / 100, computed exactly.
bool WithinTolerance(Rgb color, Rgb background, double percent);

struct PixelPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// One byte per pixel, in the picture's order (rows top-down): 1 where the pixel becomes transparent.
using PixelMask = std::vector<std::uint8_t>;

// The pixels that become transparent when the background is the colour of the pixel at `pressed`: all
// those within the tolerance of that colour, or with `connected` those reached from `pressed` through
// such pixels. A point outside the picture gives none. Linear in the pixels.
PixelMask TransparentPixels(const Image& picture, PixelPoint pressed, const SimilarColors& choices);

// The same for a background given by its colour: with `connected`, the pixels reached from the
// picture's edge (every edge pixel within the tolerance starts a fill), which is where a background
// lies when nobody pressed on it.
PixelMask TransparentPixelsOfColor(const Image& picture, Rgb background, const SimilarColors& choices);

// The same in a later frame of an animation, for the choices that gave `first` in its first frame: the
// pixels within the tolerance of background or, with `connected`, those reached through such pixels from
// the pixels of `first` that still lie within it, so that the background is found wherever it stays,
// also where something now covers the pressed pixel. With `connected`, a mask of another size gives none.
PixelMask TransparentPixelsFrom(const Image& picture, Rgb background, const PixelMask& first,
                                const SimilarColors& choices);

}  // namespace vitrello
