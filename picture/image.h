// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's picture: width, height, and either a palette of up to 256 entries with one 8-bit index per
// pixel, or 24-bit red, green, blue pixels. Rows run top-down, without padding. A picture of an animation
// is its first frame on the whole screen, and keeps the animation's frames beside it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "base/runtime_error.h"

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

// The square of the Euclidean distance between two colours in red, green and blue: 0 to 3 x 255^2.
constexpr std::int32_t SquaredDistance(Rgb a, Rgb b) {
  const std::int32_t red = a.red - b.red;
  const std::int32_t green = a.green - b.green;
  const std::int32_t blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

// The colour of a packed value of 0 to 16777215; of any other value, its low 24 bits.
constexpr Rgb UnpackRgb(std::int32_t packed) {
  auto byte = [packed](int shift) { return static_cast<std::uint8_t>((static_cast<std::uint32_t>(packed) >> shift) & 0xFF); };
  return Rgb{byte(0), byte(8), byte(16)};
}

// What becomes of a frame's rectangle before the next frame is drawn: the disposal method of a GIF's
// Graphic Control Extension.
enum class FrameDisposal : std::uint8_t {
  kUnspecified = 0,  // as kKeep
  kKeep = 1,         // the frame stays, and the next one is drawn over it
  kBackground = 2,   // its rectangle is cleared to transparent
  kPrevious = 3,     // the screen goes back to what it was before the frame was drawn
};

inline constexpr std::int32_t kNoTransparentIndex = -1;
inline constexpr std::int32_t kPlaysOnce = -1;

// One frame of an animation: a rectangle of paletted pixels placed on the screen.
struct Frame {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  // What its indices stand for: the frame's own colour table, else the file's global one.
  std::vector<Rgb> palette;
  // width * height indices, rows top-down (an interlaced file's rows already in their places).
  std::vector<std::uint8_t> pixels;
  // The index whose pixels leave the screen as it is; kNoTransparentIndex (-1) for none.
  std::int32_t transparentIndex = kNoTransparentIndex;
  // Hundredths of a second before the next frame.
  std::int32_t delay = 0;
  FrameDisposal disposal = FrameDisposal::kUnspecified;
};

// The frames of a file and how they repeat.
struct Animation {
  // How many frames the file holds: 1 for a still picture.
  std::int32_t frameCount = 1;
  // Every frame, the first included, when the file holds more than one and they are kept; empty for a
  // still picture, for frames too large to keep, and for a format whose later frames are not read.
  std::vector<Frame> frames;
  // The count of the file's loop extension: 0 for ever, N for N more times; kPlaysOnce (-1): none.
  std::int32_t loops = kPlaysOnce;
  // The colour the picture shows around its first frame, the screen's background colour.
  Rgb background;

  bool IsAnimated() const { return frameCount > 1; }
  bool KeepsFrames() const { return frames.size() > 1; }
};

struct Image {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Empty for a true-colour image; else 1 to 256 entries that the pixel indices refer to.
  std::vector<Rgb> palette;
  // Paletted: width * height indices. True colour: width * height * 3 bytes, red, green, blue.
  std::vector<std::uint8_t> pixels;
  // Of a file of several frames: its frames, the picture being the first; frameCount 1 otherwise.
  Animation animation;

  bool IsPaletted() const { return !palette.empty(); }
  bool Empty() const { return width == 0 || height == 0; }
  Rgb PixelColor(std::int32_t x, std::int32_t y) const;
};

// The largest image the decoders accept, in pixels: 8192 x 8192 x 2, about 400 MB of true colour.
constexpr std::int64_t kMaxImagePixels = std::int64_t{8192} * 8192 * 2;
// The largest width and height: pixel sizes are kept in 16 bits.
constexpr std::int64_t kMaxImageSide = 32767;

// The most that an animation's frames may hold to be kept beside its picture, counting each frame as
// its pixels and kFrameOverhead for its table and fields: as much as the largest picture's indices.
constexpr std::uint64_t kMaxAnimationBytes = kMaxImagePixels;
constexpr std::uint64_t kFrameOverhead = 1024;

// Whether frames of these pixels in all, so many of them, are kept (kMaxAnimationBytes).
bool AnimationFits(std::uint64_t framePixels, std::uint64_t frames);

// A declared picture size, as a decoder reads it from a header.
struct PictureSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// What a file's header says before the rest of it is read: the declared picture size, and how many of
// the file's first bytes its decoder reads (the whole file where the format needs it or the header does
// not tell).
struct FileHeader {
  PictureSize size;
  std::uint64_t bytesNeeded = 0;
  // How many frames the file holds (1 for a still picture), and the pixels of those the open keeps beside
  // the picture, each at its own size (0 when it keeps none).
  std::uint64_t frames = 1;
  std::uint64_t framePixels = 0;
};

// The bytes of a file's start that the header checks see: every format's headers fit.
constexpr std::size_t kHeaderBytes = 64 << 10;

// Whether a picture of this size opens: both sides 1 to kMaxImageSide, at most kMaxImagePixels in all.
bool PictureSizeOpens(PictureSize size);

// "40000 x 100 exceeds the limit: the largest picture that opens is 32767 pixels wide or high and
// 134217728 pixels in all".
std::string PictureSizeLimitText(PictureSize size);

// The plain sentence that front ends show for such a picture: "The picture is 40000 x 100 pixels, too
// large to open. The largest picture that opens is 32767 pixels wide or high and 134217728 pixels in all."
std::string TooLargeToOpenText(PictureSize size);

// The refusal of a picture whose declared size does not open: 481 with the size in its detail and in
// Size(), so that a front end can say what would have opened.
class PictureTooLarge : public RuntimeError {
 public:
  PictureTooLarge(PictureSize size, std::string detail)
      : RuntimeError(kErrInvalidPicture, std::move(detail)), size_(size) {}
  PictureSize Size() const { return size_; }

 private:
  PictureSize size_;
};

// Raises 481 with a text naming the format when width x height is not a size a decoder accepts: zero or
// negative, or (as PictureTooLarge) a size that does not open. Overflow-safe; call before allocating
// pixels.
void CheckImageSize(std::int64_t width, std::int64_t height, std::string_view format);
// The same for an image to be written: zero or negative sides and more than kMaxImagePixels raise 481;
// a side beyond kMaxImageSide is written as the format allows.
void CheckEncodableSize(std::int64_t width, std::int64_t height, std::string_view format);

// Raises 481 "Invalid picture: FORMAT: DETAIL".
[[noreturn]] void RaiseInvalidPicture(std::string_view format, std::string_view detail);

}  // namespace vitrello
