// SPDX-License-Identifier: GPL-3.0-or-later
// Pixels mapped to the nearest entry of a palette (by the squared distance of red, green and blue),
// with the palette refined to the means of the pixels mapped to each entry, or with Floyd-Steinberg
// dithering.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/image.h"

namespace vitrello {

struct RemappedPixels {
  std::vector<std::uint8_t> indices;  // one per pixel of the image, rows top-down
  std::vector<Rgb> palette;           // the entries the indices refer to
};

// Maps every pixel of image (true colour, or paletted with at most 256 entries) to its nearest entry of
// palette (1-256 entries; of equally near ones the lowest index), then moves each entry that pixels
// were mapped to onto their mean colour, which can only bring the pixels closer. `passes` (at least 1)
// repeats both steps, each pass with the palette of the one before. The result does not depend on
// `threads`, the threads the work is shared out to (1: the calling thread alone).
RemappedPixels RemapToMeans(const Image& image, std::vector<Rgb> palette, int passes, int threads);
// RemapToMeans's palette alone, without the memory of the indices.
std::vector<Rgb> RefineOnPixels(const Image& image, std::vector<Rgb> palette, int passes, int threads);

// The pixels of an image counted in bins of 4 x 4 x 4 colours: the used bins' pixel counts, colour sums
// and mean colours, in bin order (red, then green, then blue), which keeps the bins of a region of
// 16 x 16 x 16 colours close together.
struct ColorBins {
  struct Sums {
    std::uint32_t count, red, green, blue;
  };
  std::vector<Sums> sums;
  std::vector<Rgb> means;
};

// The largest image BinnedColors takes: its sums are of 32 bits.
inline constexpr std::size_t kLargestBinnedImage = 16'000'000;

// Raises 5 for an image of more than kLargestBinnedImage pixels.
ColorBins BinnedColors(const Image& image);

// Moves each entry of the palette onto the mean of the colours nearest to it, `passes` times (at least
// 0), over an image's pixels counted in bins, each bin going whole to the entry nearest to its mean: far
// quicker than a pass over the pixels, and almost as close. The bins are searched on `threads` threads;
// the result does not depend on how many.
std::vector<Rgb> RefineOnBins(const ColorBins& bins, std::vector<Rgb> palette, int passes, int threads);

// Maps the pixels with Floyd-Steinberg error diffusion, left to right on every row, onto the palette
// as it is.
std::vector<std::uint8_t> RemapDithered(const Image& image, const std::vector<Rgb>& palette);

}  // namespace vitrello
