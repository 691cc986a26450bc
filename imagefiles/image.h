// The engine's picture: width, height, and either a palette of up to 256 entries with one 8-bit index per
// pixel, or 24-bit red, green, blue pixels. Rows run top-down, without padding.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vitrello {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// red + 256 * green + 65536 * blue, red in the low byte.
constexpr std::int32_t PackRgb(Rgb color) {
  return color.red + 256 * color.green + 65536 * color.blue;
}

struct Image {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Empty for a true-colour image; else 1 to 256 entries that the pixel indices refer to.
  std::vector<Rgb> palette;
  // Paletted: width * height indices. True colour: width * height * 3 bytes, red, green, blue.
  std::vector<std::uint8_t> pixels;

  bool IsPaletted() const { return !palette.empty(); }
  bool Empty() const { return width == 0 || height == 0; }
  Rgb PixelColor(std::int32_t x, std::int32_t y) const;
};

// The largest image the decoders accept, in pixels: 8192 x 8192 x 2, about 400 MB of true colour.
constexpr std::int64_t kMaxImagePixels = std::int64_t{8192} * 8192 * 2;

// Raises 481 with a text naming the format when width x height is not a size a decoder accepts
// (zero, negative, or beyond kMaxImagePixels). Overflow-safe; call before allocating pixels.
void CheckImageSize(std::int64_t width, std::int64_t height, std::string_view format);

// Raises 481 "Invalid picture: FORMAT: DETAIL".
[[noreturn]] void RaiseInvalidPicture(std::string_view format, std::string_view detail);

}  // namespace vitrello
