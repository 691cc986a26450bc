// SPDX-License-Identifier: GPL-3.0-or-later
// Colour reduction: any image to a paletted image of a given number of palette entries, keeping the
// colours exactly when they fit and quantizing with libimagequant when they don't.
#pragma once

#include "picture/image.h"

namespace vitrello {

// How an image of more colours than its palette takes is quantized: libimagequant's palette from a
// sample of the image, at its speed setting (1 best and slowest, 10 fastest), moved onto the means of the
// colours nearest to each entry: first by the binned passes over the sample's colours counted in bins
// (quick, and almost as close as passes over the pixels), then by the refining passes over the pixels,
// the last of them over the whole image as it is remapped and those before over the sample. The
// defaults are chosen with bench/color_quality.sh: closer to real photographs than pngquant without
// dithering, at less time than fewer passes over the pixels took.
struct QuantizerSettings {
  int speed = 10;
  int binnedPasses = 12;
  int refiningPasses = 3;
};

// The image as a paletted image of exactly `colors` (1-256) palette entries, those past the used ones
// black. A paletted image whose indices all lie below `colors` keeps its palette in order and its
// indices untouched. An image of at most `colors` distinct colours gets exactly those (a paletted image's
// in palette order, a true-colour image's in order of first appearance). Any other image is quantized,
// dithered only when `dither` is true; equal colours then always get the same index.
// Raises 5 for `colors` outside 1-256 or an image whose pixels don't match its size, 7 when memory runs
// out. The result does not depend on how many threads the reduction has (ReductionThreads).
Image ReduceToPalette(const Image& image, int colors, bool dither, const QuantizerSettings& settings = {});

}  // namespace vitrello
