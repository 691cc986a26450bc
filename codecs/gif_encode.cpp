// SPDX-License-Identifier: GPL-3.0-or-later
// GIF files written from paletted pictures: a still picture as giflib writes it, GIF 87a with one
// 256-entry global colour table; an animation as GIF 89a with the same table, its loop extension and each
// frame's Graphic Control Extension, and a table of its own for a frame whose colours are not the global
// table's.
#include "codecs/gif_codec.h"

#include <algorithm>
#include <bit>
#include <new>
#include <string>

#include "base/runtime_error.h"
#include "codecs/gif_lzw_encoder.h"

namespace vitrello {
namespace {

// The writer's fixed layout: a 256-entry global table right after the 13-byte header and screen
// descriptor; the first block follows at 781.
constexpr std::size_t kWrittenTableSize = 256;
constexpr int kWrittenTableBits = 8;        // the table holds 2 to the power of this
constexpr std::size_t kFirstWrittenBlock = 781;  // after header, screen and table
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;
constexpr std::uint8_t kApplicationLabel = 0xFF;
constexpr std::uint8_t kTableFlag = 0x80;   // in the packed byte of the screen or an image descriptor
constexpr int kWrittenColorResolution = 8;  // bits per primary, as the packed byte states it
constexpr int kLargestDimension = 65535;    // screen and image sizes are 16-bit fields

class GifWriter {
 public:
  explicit GifWriter(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  void Byte(std::uint8_t value) { bytes_.push_back(value); }
  void Word(std::int32_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  void Text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  // `entries` colours, those past the palette black.
  void Table(const std::vector<Rgb>& palette, std::size_t entries) {
    for (std::size_t i = 0; i < entries; ++i) {
      const Rgb color = i < palette.size() ? palette[i] : Rgb{};
      bytes_.insert(bytes_.end(), {color.red, color.green, color.blue});
    }
  }
  // The signature, the logical screen descriptor with a global table of 256 entries and a colour
  // resolution of 8 bits, no background colour, no aspect ratio, and the table.
  void Header(std::string_view signature, const Image& picture) {
    Text(signature);
    Word(picture.width);
    Word(picture.height);
    Byte(static_cast<std::uint8_t>(kTableFlag | ((kWrittenColorResolution - 1) << 4) | (kWrittenTableBits - 1)));
    Byte(0);  // background colour index
    Byte(0);  // pixel aspect ratio
    Table(picture.palette, kWrittenTableSize);
  }
  // An image descriptor and its local table (of 2^bits entries; none for 0 bits).
  void ImageDescriptor(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                       const std::vector<Rgb>& table, int bits) {
    Byte(kImageSeparator);
    Word(left);
    Word(top);
    Word(width);
    Word(height);
    Byte(bits > 0 ? static_cast<std::uint8_t>(kTableFlag | (bits - 1)) : 0);  // not interlaced
    if (bits > 0) Table(table, std::size_t{1} << bits);
  }

 private:
  std::vector<std::uint8_t>& bytes_;
};

// GIF 87a, as giflib writes a file without extension blocks: one image descriptor for the whole screen
// without a table of its own.
void WriteGif87a(const Image& image, std::vector<std::uint8_t>& bytes) {
  bytes.reserve(kFirstWrittenBlock + image.pixels.size() / 2 + 64);
  GifWriter out(bytes);
  out.Header("GIF87a", image);
  out.ImageDescriptor(0, 0, image.width, image.height, {}, 0);
  AppendLzwImageData(image.pixels, bytes);
  out.Byte(kGifTrailer);
}

// The application extension that makes browsers repeat the animation: NETSCAPE2.0, sub-block 1, the count.
void WriteLoopExtension(GifWriter& out, std::int32_t loops) {
  out.Byte(kExtensionIntroducer);
  out.Byte(kApplicationLabel);
  out.Byte(11);
  out.Text("NETSCAPE2.0");
  out.Byte(3);
  out.Byte(1);
  out.Word(loops);
  out.Byte(0);
}

void WriteGraphicControl(GifWriter& out, const Frame& frame) {
  const bool transparent = frame.transparentIndex >= 0;
  out.Byte(kExtensionIntroducer);
  out.Byte(kGraphicControlLabel);
  out.Byte(4);
  out.Byte(static_cast<std::uint8_t>((static_cast<int>(frame.disposal) << 2) | (transparent ? 1 : 0)));
  out.Word(frame.delay);
  out.Byte(transparent ? static_cast<std::uint8_t>(frame.transparentIndex) : 0);
  out.Byte(0);
}

// The bits of the table a frame is written with: 0 for the global table, else the fewest that hold its
// palette (at least 1).
int TableBits(const Frame& frame, const std::vector<Rgb>& global) {
  if (frame.palette.empty() || frame.palette == global) return 0;
  return std::max(1, static_cast<int>(std::bit_width(frame.palette.size() - 1)));
}

[[noreturn]] void RaiseUnwritable(const std::string& what) { Raise(kErrInvalidCall, "GIF: cannot write " + what); }

void CheckFrame(const Frame& frame, const std::vector<Rgb>& global, std::size_t number) {
  const std::string what = "frame " + std::to_string(number);
  if (frame.palette.size() > kWrittenTableSize || frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) {
    RaiseUnwritable(what + ": " + std::to_string(frame.width) + " x " + std::to_string(frame.height) + " with " +
                    std::to_string(frame.pixels.size()) + " pixels and " + std::to_string(frame.palette.size()) +
                    " palette entries");
  }
  if (frame.left < 0 || frame.top < 0 || frame.left + frame.width > kLargestDimension ||
      frame.top + frame.height > kLargestDimension || frame.delay < 0 || frame.delay > kLargestDimension ||
      frame.transparentIndex > 255) {
    RaiseUnwritable(what + ": its position, delay or transparent index lies outside what GIF holds");
  }
  const std::size_t entries = TableBits(frame, global) ? frame.palette.size() : kWrittenTableSize;
  if (!frame.pixels.empty() && *std::max_element(frame.pixels.begin(), frame.pixels.end()) >= entries) {
    RaiseUnwritable(what + ": a pixel's index lies past its table");
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeGif(const Image& image) {
  if (!image.IsPaletted()) {
    Raise(kErrInvalidCall, "GIF: only a paletted image can be written; reduce a true-colour image first");
  }
  if (image.palette.size() > kWrittenTableSize || image.width <= 0 || image.height <= 0 ||
      image.width > kLargestDimension || image.height > kLargestDimension ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    RaiseUnwritable("a " + std::to_string(image.width) + " x " + std::to_string(image.height) + " image of " +
                    std::to_string(image.pixels.size()) + " pixels with " + std::to_string(image.palette.size()) +
                    " palette entries");
  }
  std::vector<std::uint8_t> bytes;
  try {
    WriteGif87a(image, bytes);
  } catch (const std::bad_alloc&) {
    Raise(kErrOutOfMemory, "GIF: the file of a " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                               " image");
  }
  return bytes;
}

std::vector<std::uint8_t> AnimatedGifStart(const Image& picture) {
  if (picture.palette.size() > kWrittenTableSize || picture.width <= 0 || picture.height <= 0 ||
      picture.width > kLargestDimension || picture.height > kLargestDimension ||
      picture.animation.loops > kLargestDimension) {
    RaiseUnwritable("an animation on a " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                    " screen with " + std::to_string(picture.palette.size()) + " palette entries");
  }
  std::vector<std::uint8_t> bytes;
  GifWriter out(bytes);
  out.Header("GIF89a", picture);
  if (picture.animation.loops >= 0) WriteLoopExtension(out, picture.animation.loops);
  return bytes;
}

void AppendAnimatedGifFrame(const Frame& frame, const std::vector<Rgb>& globalTable, std::size_t number,
                            std::vector<std::uint8_t>& out) {
  std::vector<Rgb> global = globalTable;
  global.resize(kWrittenTableSize);
  CheckFrame(frame, global, number);
  GifWriter writer(out);
  WriteGraphicControl(writer, frame);
  const int bits = TableBits(frame, global);
  writer.ImageDescriptor(frame.left, frame.top, frame.width, frame.height, frame.palette, bits);
  AppendLzwImageData(frame.pixels, out);
}

std::vector<std::uint8_t> EncodeAnimatedGif(const Image& picture) {
  std::vector<std::uint8_t> bytes = AnimatedGifStart(picture);
  const std::vector<Frame>& frames = picture.animation.frames;
  for (std::size_t i = 0; i < frames.size(); ++i) AppendAnimatedGifFrame(frames[i], picture.palette, i + 1, bytes);
  bytes.push_back(kGifTrailer);
  return bytes;
}

}  // namespace vitrello
