// SPDX-License-Identifier: GPL-3.0-or-later
// Lossless WebP files written through libwebp into memory, the colours under fully transparent pixels
// kept exactly.
#include <webp/encode.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "base/runtime_error.h"
#include "codecs/webp_codec.h"

namespace vitrello {
namespace {

// Turns an image, paletted or RGB, with an optional alpha plane into the bytes of a WebP file.
// EncodeLosslessWebp first has CheckWritable reject mismatched input, since FillArgb then indexes
// pixels, palette and alpha with no bounds checks of its own. FillArgb expands the pixels into the
// picture libwebp allocated, and WebPEncode passes its output to a memory writer, whose buffer is
// copied into the result. Failures at any stage end in Raise, with running out of memory kept
// apart from other errors.
constexpr std::string_view kFormat = "WebP";

// libwebp's effort for lossless data: method 0 (fastest) to 6, quality 0 to 100 (more is smaller and
// slower); cwebp -lossless takes 4 and 75. bench/webp_save.sh measures the choice.
constexpr int kMethod = 4;
constexpr float kQuality = 60;

[[noreturn]] void RaiseUnwritable(const Image& image, std::string_view why) {
  Raise(kErrInvalidCall, "WebP: cannot write a " + std::to_string(image.width) + " x " +
                             std::to_string(image.height) + " image of " + std::to_string(image.pixels.size()) +
                             " bytes with " + std::to_string(image.palette.size()) + " palette entries: " +
                             std::string(why));
}

// An empty alpha span passes and means an opaque image; otherwise it needs one value per pixel. A
// 4 x 2 image needs 8 pixel bytes when paletted, 24 as RGB, and 8 alpha values.
void CheckWritable(const Image& image, std::span<const std::uint8_t> alpha) {
  CheckEncodableSize(image.width, image.height, kFormat);
  if (image.width > kMaxWebpSide || image.height > kMaxWebpSide) {
    RaiseUnwritable(image, "a WebP picture is at most " + std::to_string(kMaxWebpSide) + " pixels wide and high");
  }
  // Both sides are widened before multiplying, so the product is not computed in the narrower type
  // of the fields.
  const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  if (image.palette.size() > 256 || image.pixels.size() != count * (image.IsPaletted() ? 1 : 3)) {
    RaiseUnwritable(image, "the pixels do not match the size");
  }
  // With 16 palette entries the indices 0 to 15 pass and 16 is refused.
  if (image.IsPaletted() && std::any_of(image.pixels.begin(), image.pixels.end(),
                                        [&](std::uint8_t index) { return index >= image.palette.size(); })) {
    RaiseUnwritable(image, "a pixel index lies past the palette");
  }
  if (!alpha.empty() && alpha.size() != count) {
    RaiseUnwritable(image, std::to_string(alpha.size()) + " alpha values for " + std::to_string(count) + " pixels");
  }
}

// Frees the buffers the picture owns, not the struct itself, which is a local of
// EncodeLosslessWebp.
struct PictureDeleter {
  void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};

struct WriterDeleter {
  void operator()(WebPMemoryWriter* writer) const { WebPMemoryWriterClear(writer); }
};

// The image's pixels as libwebp's ARGB words, alpha in the top byte.
void FillArgb(const Image& image, std::span<const std::uint8_t> alpha, WebPPicture& picture) {
  const std::size_t width = static_cast<std::size_t>(image.width);
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    // Rows of the picture start argb_stride words apart, which may be more than the width, while
    // the image's own rows are packed without gaps.
    std::uint32_t* row = picture.argb + y * static_cast<std::size_t>(picture.argb_stride);
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t at = y * width + x;
      const Rgb color = image.IsPaletted()
                            ? image.palette[image.pixels[at]]
                            : Rgb{image.pixels[3 * at], image.pixels[3 * at + 1], image.pixels[3 * at + 2]};
      const std::uint32_t opacity = alpha.empty() ? 0xFF : alpha[at];
      // Opaque red 255, green 128, blue 0 becomes 0xFFFF8000.
      row[x] = opacity << 24 | std::uint32_t{color.red} << 16 | std::uint32_t{color.green} << 8 | color.blue;
    }
  }
}

std::string EncodingErrorText(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_BAD_DIMENSION: return "libwebp refuses the picture's size";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "the file would exceed 4 GiB";
    default: break;
  }
  return "libwebp cannot write the picture (error " + std::to_string(static_cast<int>(error)) + ")";
}

}  // namespace

std::vector<std::uint8_t> EncodeLosslessWebp(const Image& image, std::span<const std::uint8_t> alpha) {
  CheckWritable(image, alpha);
  WebPConfig config;
  if (!WebPConfigInit(&config)) Raise(kErrInvalidCall, "WebP: libwebp's encoder does not match its header");
  config.lossless = 1;
  // Without this libwebp may change the RGB values where alpha is 0 to compress better.
  config.exact = 1;
  config.method = kMethod;
  config.quality = kQuality;

  WebPPicture picture;
  if (!WebPPictureInit(&picture)) Raise(kErrInvalidCall, "WebP: libwebp's encoder does not match its header");
  // Set before WebPPictureAlloc, which goes by it to allocate the argb buffer that FillArgb
  // writes, rather than YUV planes.
  picture.use_argb = 1;
  picture.width = image.width;
  picture.height = image.height;
  if (!WebPPictureAlloc(&picture)) Raise(kErrOutOfMemory, "WebP: libwebp found no memory for the picture");
  std::unique_ptr<WebPPicture, PictureDeleter> pictureHeld(&picture);
  FillArgb(image, alpha, picture);

  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  std::unique_ptr<WebPMemoryWriter, WriterDeleter> writerHeld(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  if (!WebPEncode(&config, &picture)) {
    const WebPEncodingError error = picture.error_code;
    // Both codes mean memory ran out, so they are taken out before EncodingErrorText words the
    // rest.
    if (error == VP8_ENC_ERROR_OUT_OF_MEMORY || error == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY) {
      Raise(kErrOutOfMemory, "WebP: libwebp found no memory for the file");
    }
    Raise(kErrInvalidCall, "WebP: " + EncodingErrorText(error));
  }
  // Copied because writerHeld releases writer.mem when the function returns.
  return std::vector<std::uint8_t>(writer.mem, writer.mem + writer.size);
}

}  // namespace vitrello
