// SPDX-License-Identifier: GPL-3.0-or-later
#include "transparency/similar_colors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace vitrello {

namespace {

// Whether the pixel at an offset lies within the tolerance: a table per palette index for a paletted
// picture (an index past the palette reads as black, as a press reads it), the distance itself for true
// colour.
class Similar {
 public:
  Similar(const Image& picture, Rgb background, double percent)
      : picture_(picture), background_(background), largest_(LargestSquaredDistance(percent)) {
    // All 256 entries are filled, even past the end of a short palette, so that a lookup by any
    // pixel byte needs no range check.
    for (std::size_t i = 0; i < byIndex_.size(); ++i) {
      const Rgb color = i < picture.palette.size() ? picture.palette[i] : Rgb{};
      byIndex_[i] = SquaredDistance(color, background) <= largest_;
    }
  }

  // The offset counts pixels, not bytes: a paletted picture has one byte at it, true colour three
  // bytes from 3 * at on.
  bool operator()(std::size_t at) const {
    if (picture_.IsPaletted()) return byIndex_[picture_.pixels[at]];
    const std::uint8_t* rgb = picture_.pixels.data() + 3 * at;
    return SquaredDistance(Rgb{rgb[0], rgb[1], rgb[2]}, background_) <= largest_;
  }

 private:
  // Held by reference, so the picture must outlive this object and keep its pixels unchanged while
  // it is in use.
  const Image& picture_;
  Rgb background_;
  std::int64_t largest_;
  std::array<bool, 256> byIndex_{};
};

// Both sides are widened before they are multiplied, so that the product is formed in std::size_t.
std::size_t PixelCount(const Image& picture) {
  return static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
}

PixelMask AllSimilar(const Image& picture, const Similar& similar) {
  PixelMask mask(PixelCount(picture), 0);
  for (std::size_t at = 0; at < mask.size(); ++at) mask[at] = similar(at) ? 1 : 0;
  return mask;
}

struct Seed {
  std::int32_t x;
  std::int32_t y;
};

// A scanline fill from the seeds through similar pixels, 4-neighbour: each pixel is marked once, and each
// row span scans the rows above and below it once, so the work is linear in the pixels.
void Fill(PixelMask& mask, const Image& picture, const Similar& similar, std::vector<Seed> stack) {
  const std::int32_t width = picture.width;
  const std::int32_t height = picture.height;
  // The mask doubles as the record of visited pixels: a marked pixel is no longer open, which is
  // what ends the fill.
  auto open = [&](std::size_t at) { return mask[at] == 0 && similar(at); };
  while (!stack.empty()) {
    const Seed seed = stack.back();
    stack.pop_back();
    const std::size_t row = static_cast<std::size_t>(seed.y) * static_cast<std::size_t>(width);
    // A seed's pixel may have been marked by another span since it was pushed, and a border seed
    // may not be similar at all; both are dropped here.
    if (!open(row + static_cast<std::size_t>(seed.x))) continue;
    std::int32_t left = seed.x;
    while (left > 0 && open(row + static_cast<std::size_t>(left - 1))) --left;
    std::int32_t right = seed.x;
    while (right + 1 < width && open(row + static_cast<std::size_t>(right + 1))) ++right;
    std::fill(mask.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(left)),
              mask.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(right) + 1), 1);
    // Only the columns from left to right are looked at, so the fill does not pass diagonally.
    for (std::int32_t y : {seed.y - 1, seed.y + 1}) {
      if (y < 0 || y >= height) continue;
      const std::size_t next = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      bool inRun = false;
      for (std::int32_t x = left; x <= right; ++x) {
        const bool here = open(next + static_cast<std::size_t>(x));
        // One seed stands for a whole run, since the span grows both ways from it when popped:
        // with columns 2, 3 and 5 open, only 2 and 5 are pushed.
        if (here && !inRun) stack.push_back(Seed{x, y});
        inRun = here;
      }
    }
  }
}

// The point must lie inside the picture; TransparentPixels checks that before it calls this.
Rgb ColorAt(const Image& picture, PixelPoint at) {
  const std::size_t offset = static_cast<std::size_t>(at.y) * static_cast<std::size_t>(picture.width) +
                             static_cast<std::size_t>(at.x);
  if (!picture.IsPaletted()) {
    const std::uint8_t* rgb = picture.pixels.data() + 3 * offset;
    return Rgb{rgb[0], rgb[1], rgb[2]};
  }
  const std::uint8_t index = picture.pixels[offset];
  return index < picture.palette.size() ? picture.palette[index] : Rgb{};
}

}  // namespace

// With q the tolerance in hundredths of a percent, d / (255 sqrt 3) <= q / 10000 is
// d^2 * 10^8 <= 3 * 255^2 * q^2.
std::int64_t LargestSquaredDistance(double percent) {
  // NaN is replaced first because std::clamp would hand it through, and std::llround has no
  // defined result for it.
  const double held = std::clamp(std::isnan(percent) ? 0.0 : percent, 0.0, kMaxTolerancePercent);
  // Rounding to whole hundredths keeps the rest in integers. For 12.5 percent q is 1250, and
  // 195075 * 1562500 / 10^8 gives 3048; dropping the fraction changes no comparison, as squared
  // distances are whole numbers.
  const std::int64_t q = std::llround(held * 100);
  return 3 * 255 * 255 * q * q / 100'000'000;
}

bool WithinTolerance(Rgb color, Rgb background, double percent) {
  return SquaredDistance(color, background) <= LargestSquaredDistance(percent);
}

PixelMask TransparentPixels(const Image& picture, PixelPoint pressed, const SimilarColors& choices) {
  // This test comes before ColorAt, which would otherwise read outside the pixels; the result is
  // then a mask with nothing marked.
  if (picture.Empty() || pressed.x < 0 || pressed.y < 0 || pressed.x >= picture.width ||
      pressed.y >= picture.height) {
    return PixelMask(PixelCount(picture), 0);
  }
  const Similar similar(picture, ColorAt(picture, pressed), choices.tolerancePercent);
  if (!choices.connected) return AllSimilar(picture, similar);
  PixelMask mask(PixelCount(picture), 0);
  Fill(mask, picture, similar, {Seed{static_cast<std::int32_t>(pressed.x), static_cast<std::int32_t>(pressed.y)}});
  return mask;
}

PixelMask TransparentPixelsOfColor(const Image& picture, Rgb background, const SimilarColors& choices) {
  const Similar similar(picture, background, choices.tolerancePercent);
  if (!choices.connected) return AllSimilar(picture, similar);
  PixelMask mask(PixelCount(picture), 0);
  std::vector<Seed> edge;
  // The two rows take the corners and the columns below leave them out, so each border pixel is
  // seeded once: 6 + 2 = 8 for a 3 x 3 picture. The size checks keep a single row or column from
  // being seeded twice.
  for (std::int32_t x = 0; x < picture.width; ++x) {
    edge.push_back(Seed{x, 0});
    if (picture.height > 1) edge.push_back(Seed{x, picture.height - 1});
  }
  for (std::int32_t y = 1; y + 1 < picture.height; ++y) {
    edge.push_back(Seed{0, y});
    if (picture.width > 1) edge.push_back(Seed{picture.width - 1, y});
  }
  // A picture with a width but no height would still have got seeds for row 0, so the fill is
  // skipped for an empty one.
  if (!picture.Empty()) Fill(mask, picture, similar, std::move(edge));
  return mask;
}

PixelMask TransparentPixelsFrom(const Image& picture, Rgb background, const PixelMask& first,
                                const SimilarColors& choices) {
  const Similar similar(picture, background, choices.tolerancePercent);
  if (!choices.connected) return AllSimilar(picture, similar);
  PixelMask mask(PixelCount(picture), 0);
  // The first mask is read at this picture's offsets, so one of another size gives no seeds and
  // nothing is marked. Without the connected choice it is not consulted at all.
  if (first.size() != mask.size()) return mask;
  // One seed at the start of each run of the first frame's pixels that are still similar.
  std::vector<Seed> seeds;
  for (std::int32_t y = 0; y < picture.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
    bool inRun = false;
    for (std::int32_t x = 0; x < picture.width; ++x) {
      const std::size_t at = row + static_cast<std::size_t>(x);
      // The first mask only decides where the fill starts, not where it may go: from these seeds
      // it also reaches similar pixels that were not marked in the first mask.
      const bool here = first[at] != 0 && similar(at);
      if (here && !inRun) seeds.push_back(Seed{x, y});
      inRun = here;
    }
  }
  Fill(mask, picture, similar, std::move(seeds));
  return mask;
}

}  // namespace vitrello
