// SPDX-License-Identifier: GPL-3.0-or-later
// BMP files written: 8-bit paletted files with a full 256-entry colour table, or 24-bit files, both
// uncompressed and bottom-up with a 40-byte info header.
#include <algorithm>
#include <span>

#include "base/byte_file.h"
#include "base/runtime_error.h"
#include "codecs/bmp_codec.h"
#include "codecs/bmp_header.h"

namespace vitrello {
namespace {

using namespace bmp;

// What the writer puts down besides the 8-bit layout.
constexpr std::size_t kTrueColorPixelOffset = kColorTableOffset;  // a 24-bit file's pixel data, at 54
constexpr std::int32_t kPixelsPerMetre = 2835;      // 72 dots per inch

void CheckEncodable(const Image& image) {
  CheckEncodableSize(image.width, image.height, kFormat);
  std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  if (image.palette.size() > 256 || image.pixels.size() != count * (image.IsPaletted() ? 1 : 3)) {
    Raise(kErrInvalidCall, "BMP: the image's palette or pixel count does not match its size");
  }
}

// The file header and a 40-byte info header for an 8-bit (paletted) or 24-bit file.
void WriteHeaders(std::span<std::uint8_t> file, const Image& image, std::uint32_t pixelOffset) {
  const bool paletted = image.IsPaletted();
  const std::size_t info = kInfoHeaderOffset;
  file[0] = 'B', file[1] = 'M';
  PutLe32(file, kFileSizeOffset, static_cast<std::uint32_t>(file.size()));
  PutLe32(file, kPixelOffsetOffset, pixelOffset);
  PutLe32(file, info, kInfoHeaderSize);
  PutLe32(file, info + kWidthField, static_cast<std::uint32_t>(image.width));
  PutLe32(file, info + kHeightField, static_cast<std::uint32_t>(image.height));  // positive: bottom-up
  PutLe16(file, info + kPlanesField, 1);
  PutLe16(file, info + kBitCountField, paletted ? 8 : 24);
  PutLe32(file, info + kCompressionField, kBiRgb);
  PutLe32(file, info + kSizeImageField, static_cast<std::uint32_t>(file.size() - pixelOffset));
  PutLe32(file, info + kXPelsField, kPixelsPerMetre);
  PutLe32(file, info + kYPelsField, kPixelsPerMetre);
  PutLe32(file, info + kClrUsedField, paletted ? 256 : 0);  // important colours (at 50) stay 0: all
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const Image& image) {
  CheckEncodable(image);
  const bool paletted = image.IsPaletted();
  const std::size_t width = static_cast<std::size_t>(image.width);
  const std::size_t rowBytes = paletted ? width : width * 3;
  const std::size_t stride = (rowBytes + 3) / 4 * 4;
  const std::size_t pixelOffset = paletted ? kPalettedPixelOffset : kTrueColorPixelOffset;
  const std::uint64_t fileSize =
      pixelOffset + std::uint64_t{stride} * static_cast<std::uint64_t>(image.height);
  if (fileSize > UINT32_MAX) Raise(kErrInvalidCall, "BMP: the image is too large for a BMP file");
  std::vector<std::uint8_t> file(fileSize, 0);
  WriteHeaders(file, image, static_cast<std::uint32_t>(pixelOffset));
  for (std::size_t i = 0; i < image.palette.size(); ++i) {  // entries past the palette stay black
    std::uint8_t* entry = &file[kColorTableOffset + 4 * i];
    entry[0] = image.palette[i].blue, entry[1] = image.palette[i].green, entry[2] = image.palette[i].red;
  }
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {  // bottom row first
    const std::uint8_t* in = image.pixels.data() + y * rowBytes;
    std::uint8_t* out = &file[pixelOffset + (image.height - 1 - y) * stride];
    if (paletted) {
      std::copy(in, in + rowBytes, out);
      continue;
    }
    for (std::size_t x = 0; x < width; ++x) {
      out[3 * x] = in[3 * x + 2], out[3 * x + 1] = in[3 * x + 1], out[3 * x + 2] = in[3 * x];
    }
  }
  return file;
}

}  // namespace vitrello
