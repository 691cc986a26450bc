// SPDX-License-Identifier: GPL-3.0-or-later
// The Similar Colors choices found from the picture itself: the tolerance for a background colour,
// whether only the background connected to the pressed pixel (or to the border) goes, and the colour
// that covers most of the picture's border.
//
// The tolerance. Each pixel's distance to the background colour (the tolerance it needs, in hundredths
// of a percent) goes into a histogram, which Otsu's threshold splits in two: the background with its
// noise below, the logo above. The split falls about halfway to the logo's colours, where an
// anti-aliased edge is half logo. The logo's nearest colour is the tenth percentile of the distances
// above the split (a colour that covers a tenth of the logo counts, specks do not), and the tolerance is
// a third of that distance. An edge pixel then goes while less than a third of it is logo; the ringing
// that a JPEG leaves around the logo on the background's side goes with the background; and the blur
// and noise of the logo's own edge, which bring its pixels as much as a sixth of the way nearer, stop
// short of it. On the background benchmark's logos, at JPEG quality 50 to 95, both lie within that.
//
// Only the background. Of the pixels within the tolerance, those that the fill from the pressed pixel
// (from the border) does not reach make up enclosed pieces. A piece that touches the border, or whose
// wall (the mean distance from its edge to the reached background) is less than three times its depth
// (the largest distance from its inside to its edge), is a hole of the background: the inside of an
// "o", of a drawn circle. A thicker wall makes it part of the logo: the white letters on a red disc.
// Only the connected background goes when the pieces of the logo cover at least a tenth of what the
// holes cover; pieces smaller than 9 pixels (and than 1/20000 of the picture) do not count.
//
// Limits. A part of the logo whose colour lies within about a third of the way to the logo's main
// colours (pale grey text beside a dark emblem) goes with the background. A background noisier than a
// third of the way keeps specks: a JPEG of quality below about 50, or the colour that a JPEG's halved
// chroma bleeds from a small saturated logo into a coloured background (on a 240 x 160 logo at quality
// 75, 0.7 % of the background stays). A background of two or more colours (a gradient, a photograph)
// has no tolerance that fits; the choice is then only as good as the split. In a logo with both holes
// and pieces of the background's colour inside it, the pieces win and the holes stay opaque. The choice
// reads the picture as the view shows it (256 colours); it takes a few passes over the picture and two
// bytes a pixel, five more where there are enclosed pieces (about 0.3 s and 80 MB for 12 megapixels).
#pragma once

#include <cstdint>

#include "picture/image.h"
#include "transparency/similar_colors.h"

namespace vitrello {

// The tolerance for `background` (0-100, in tenths): a third of the distance to the logo's nearest
// colour, as the file's comment says. 0 when the picture has a single colour.
double AutomaticTolerance(const Image& picture, Rgb background);

// Whether only the connected background should go: `similar` marks the pixels within the tolerance,
// `connected` those of them the fill reached (both as TransparentPixels gives them).
bool OnlyConnectedBackground(const Image& picture, const PixelMask& similar, const PixelMask& connected);

// The automatic choices for the background at the pressed pixel (TransparentPixels' meaning): the
// exact choices for a point outside the picture.
SimilarColors AutomaticChoices(const Image& picture, PixelPoint pressed);

// The same for a background given by its colour, whose connected fill starts from the border
// (TransparentPixelsOfColor's meaning).
SimilarColors AutomaticChoicesOfColor(const Image& picture, Rgb background);

// The colour that covers most of a picture's border (its outermost rows and columns), and how much.
struct BorderColor {
  Rgb color;
  std::uint64_t covered = 0;  // border pixels of exactly that colour, or within the tolerance asked
  std::uint64_t border = 0;   // all border pixels
};

// The colour that the most border pixels have exactly (for a paletted picture the lowest index of that
// colour wins a tie, for true colour the first in the border's order); `covered` counts its pixels. All
// zero for an empty picture.
BorderColor MostCommonBorderColor(const Image& picture);

// How many border pixels lie within tolerancePercent of `color`.
std::uint64_t BorderPixelsWithin(const Image& picture, Rgb color, double tolerancePercent);

}  // namespace vitrello
