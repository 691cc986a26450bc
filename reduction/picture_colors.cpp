// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduction/picture_colors.h"

#include <array>

namespace vitrello {

// Works on colours by value where a picture stores indices. One function builds a table from each
// palette index to the first index of the same colour and rewrites the pixels through it; the
// other finds a pixel's bytes, directly or through the palette, and packs them.
Image WithLowestIndices(Image image) {
  if (!image.IsPaletted()) return image;
  std::array<std::uint8_t, 256> lowest{};
  bool anyHigher = false;
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    lowest[i] = static_cast<std::uint8_t>(i);
    // Stopping at the first match gives the lowest index: a palette of red, white, red yields 0,
    // 1, 0.
    for (std::size_t j = 0; j < i; ++j) {
      if (image.palette[j] == image.palette[i]) {
        lowest[i] = static_cast<std::uint8_t>(j);
        anyHigher = true;
        break;
      }
    }
  }
  if (!anyHigher) return image;
  std::uint8_t* index = image.pixels.data();
  for (std::uint8_t* end = index + image.pixels.size(); index != end; ++index) *index = lowest[*index];
  return image;
}

std::int32_t PackedColorAt(const Image& picture, std::int64_t x, std::int64_t y) {
  if (picture.Empty() || x < 0 || y < 0 || x >= picture.width || y >= picture.height) return kPointOutsidePicture;
  // The bounds check comes first, since a negative coordinate would wrap in these casts.
  const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                         static_cast<std::size_t>(x);
  if (!picture.IsPaletted()) {
    const std::uint8_t* rgb = picture.pixels.data() + 3 * at;
    return PackRgb(Rgb{rgb[0], rgb[1], rgb[2]});
  }
  const std::uint8_t index = picture.pixels[at];
  return index < picture.palette.size() ? PackRgb(picture.palette[index]) : 0;  // past the palette: black
}

}  // namespace vitrello
