// SPDX-License-Identifier: GPL-3.0-or-later
// BMP files read: the colour table, and pixel rows of 1 to 32 bits per pixel, uncompressed, RLE4, RLE8 or
// bit fields, into a paletted or true-colour Image; alpha is made opaque on one transparent colour, as a
// PNG's is.
#include "codecs/bmp_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

#include "base/runtime_error.h"
#include "codecs/alpha_flattening.h"
#include "codecs/bmp_header.h"
#include "codecs/byte_reader.h"

namespace vitrello {
namespace {

using namespace bmp;

// The colour table in file order: colorsUsed entries, or 2^bits when 0 (for OS/2 1.x files, as many as
// lie before the pixel data, up to 2^bits).
std::vector<Rgb> ReadColorTable(ByteReader& in, const Header& header) {
  std::uint64_t count = header.colorsUsed != 0 ? header.colorsUsed : std::uint64_t{1} << header.bitCount;
  if (count > 256) {
    RaiseInvalidPicture(kFormat, "colour table of " + std::to_string(count) + " entries (at most 256)");
  }
  std::uint64_t end = header.colorTableOffset + count * header.colorEntrySize;
  if (end > header.pixelOffset) {
    if (header.colorsUsed != 0) {
      RaiseInvalidPicture(kFormat, "colour table of " + std::to_string(count) + " entries at offset " +
                                       std::to_string(header.colorTableOffset) +
                                       " overlaps the pixel data at offset " +
                                       std::to_string(header.pixelOffset));
    }
    count = (header.pixelOffset - header.colorTableOffset) / header.colorEntrySize;
    if (count == 0) {
      RaiseInvalidPicture(kFormat, "no room for a colour table between offset " +
                                       std::to_string(header.colorTableOffset) +
                                       " and the pixel data at offset " + std::to_string(header.pixelOffset));
    }
  }
  in.Seek(header.colorTableOffset, "colour table");
  in.Need(count * header.colorEntrySize, "colour table of " + std::to_string(count) + " entries");
  std::vector<Rgb> palette(count);
  for (Rgb& color : palette) {
    std::span<const std::uint8_t> entry = in.Bytes(header.colorEntrySize, "colour table");
    color = Rgb{entry[2], entry[1], entry[0]};
  }
  return palette;
}

std::size_t ImageRow(const Header& header, std::int64_t fileRow) {
  return static_cast<std::size_t>(header.topDown ? fileRow : header.height - 1 - fileRow);
}

// The uncompressed pixel rows, checked to lie inside the file.
std::span<const std::uint8_t> UncompressedData(std::span<const std::uint8_t> file, const Header& header) {
  CheckUncompressedData(header, file.size());
  return file.subspan(header.pixelOffset);
}

void DecodeIndexedRows(std::span<const std::uint8_t> data, const Header& header, Image& image) {
  std::size_t stride = RowStride(header);
  std::uint32_t bits = header.bitCount;
  std::uint32_t valueMask = (1u << bits) - 1;
  for (std::int64_t fileRow = 0; fileRow < header.height; ++fileRow) {
    const std::uint8_t* row = data.data() + static_cast<std::size_t>(fileRow) * stride;
    std::uint8_t* out = image.pixels.data() + ImageRow(header, fileRow) * image.width;
    for (std::size_t x = 0; x < static_cast<std::size_t>(image.width); ++x) {
      std::size_t bit = x * bits;
      std::uint32_t shift = 8 - bits - (bit & 7);
      out[x] = static_cast<std::uint8_t>((row[bit >> 3] >> shift) & valueMask);
    }
  }
}

// One colour component of a bit-field pixel, scaled to 0..255.
std::uint8_t MaskedComponent(std::uint32_t value, std::uint32_t mask) {
  int shift = std::countr_zero(mask);
  std::uint64_t top = mask >> shift;
  std::uint64_t component = (value & mask) >> shift;
  return static_cast<std::uint8_t>((component * 255 + top / 2) / top);
}

// The value of the pixel of `bytesPerPixel` bytes at `in`.
std::uint32_t PixelValue(const std::uint8_t* in, std::size_t bytesPerPixel) {
  std::uint32_t value = in[0] | (in[1] << 8);
  if (bytesPerPixel == 4) value |= (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
  return value;
}

// Whether any pixel has alpha other than 0: a picture whose alpha is 0 throughout is opaque, as browsers
// show it (writers leave the fourth byte 0, or fill an alpha mask with nothing).
bool AnyAlpha(std::span<const std::uint8_t> data, const Header& header) {
  if (header.alphaMask == 0) return false;
  const std::size_t stride = RowStride(header);
  const std::size_t bytesPerPixel = header.bitCount / 8;
  for (std::int64_t fileRow = 0; fileRow < header.height; ++fileRow) {
    const std::uint8_t* in = data.data() + static_cast<std::size_t>(fileRow) * stride;
    for (std::int64_t x = 0; x < header.width; ++x, in += bytesPerPixel) {
      if ((PixelValue(in, bytesPerPixel) & header.alphaMask) != 0) return true;
    }
  }
  return false;
}

// Red, green, blue (and alpha, with `withAlpha`) of each pixel of bit-field or 24-bit rows.
void DecodeTrueColorRows(std::span<const std::uint8_t> data, const Header& header, bool withAlpha, Image& image) {
  std::size_t stride = RowStride(header);
  std::size_t bytesPerPixel = header.bitCount / 8;
  std::size_t outBytes = withAlpha ? 4 : 3;
  bool plainBgr =
      header.bitCount == 24 || header.masks == std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
  bool plainAlpha = plainBgr && header.alphaMask == 0xFF000000;
  for (std::int64_t fileRow = 0; fileRow < header.height; ++fileRow) {
    const std::uint8_t* in = data.data() + static_cast<std::size_t>(fileRow) * stride;
    std::uint8_t* out = image.pixels.data() + ImageRow(header, fileRow) * image.width * outBytes;
    for (std::size_t x = 0; x < static_cast<std::size_t>(image.width); ++x, in += bytesPerPixel, out += outBytes) {
      if (plainBgr && (!withAlpha || plainAlpha)) {
        out[0] = in[2], out[1] = in[1], out[2] = in[0];
        if (withAlpha) out[3] = in[3];
        continue;
      }
      std::uint32_t value = PixelValue(in, bytesPerPixel);
      for (std::size_t c = 0; c < 3; ++c) out[c] = MaskedComponent(value, header.masks[c]);
      if (withAlpha) out[3] = MaskedComponent(value, header.alphaMask);
    }
  }
}

// RLE8 and RLE4. Runs and literal runs may cover the row's padding (as ImageMagick writes them), whose
// pixels are dropped; a run that goes on past the padding is cut there, as browsers and Pillow cut it,
// while a literal run must stay inside the row. Pixels nothing sets, those a delta skips,
// stay index 0. The data must reach the last row: it may end there without an end-of-bitmap mark, but not
// inside a command, and a mark before the last row ends the data before the picture. With no image,
// the data is only checked, so that a file whose data does not hold its picture is refused before the
// picture is allocated.
class RleDecoder {
 public:
  RleDecoder(ByteReader& in, const Header& header, Image* image)
      : in_(in),
        header_(header),
        image_(image),
        nibbles_(header.compression == kBiRle4),
        paddedWidth_(static_cast<std::int64_t>(RowStride(header) * 8 / header.bitCount)) {}

  void Decode() {
    while (!in_.AtEnd()) {
      std::size_t at = in_.Offset();
      std::uint8_t count = in_.U8("RLE data");
      std::uint8_t value = in_.U8("RLE data");
      if (count > 0) {
        EncodedRun(at, count, value);
      } else if (value == 0) {
        EndOfLine(at);
      } else if (value == 1) {
        EndOfBitmap(at);
        return;
      } else if (value == 2) {
        Delta(at);
      } else {
        LiteralRun(at, value);
      }
    }
    if (row_ < header_.height - 1) {
      RaiseInvalidPicture(kFormat, "RLE data ends at offset " + std::to_string(in_.Offset()) + " in row " +
                                       std::to_string(row_) + " of " + std::to_string(header_.height) +
                                       ", without an end-of-bitmap mark");
    }
  }

 private:
  void CheckRun(std::size_t at, std::int64_t count) const {
    if (row_ >= header_.height) {
      RaiseInvalidPicture(kFormat, "RLE run at offset " + std::to_string(at) + " lies past the last row");
    }
    if (x_ + count > paddedWidth_) {
      RaiseInvalidPicture(kFormat, "RLE run of " + std::to_string(count) + " pixels at offset " +
                                       std::to_string(at) + " passes the end of row " + std::to_string(row_) +
                                       " (column " + std::to_string(x_) + " of " +
                                       std::to_string(paddedWidth_) + " with padding)");
    }
  }

  void Put(std::uint32_t index) {
    if (image_ != nullptr && x_ < header_.width) {
      image_->pixels[ImageRow(header_, row_) * header_.width + static_cast<std::size_t>(x_)] =
          static_cast<std::uint8_t>(index);
    }
    ++x_;
  }

  void EncodedRun(std::size_t at, std::uint8_t count, std::uint8_t value) {
    const auto inRow = static_cast<int>(std::min<std::int64_t>(count, std::max<std::int64_t>(paddedWidth_ - x_, 0)));
    CheckRun(at, inRow);
    if (image_ == nullptr) {
      x_ += inRow;
      return;
    }
    for (int i = 0; i < inRow; ++i) Put(nibbles_ ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
  }

  void LiteralRun(std::size_t at, std::uint8_t count) {
    CheckRun(at, count);
    std::size_t bytes = nibbles_ ? (count + 1u) / 2 : count;
    std::span<const std::uint8_t> literal = in_.Bytes(bytes, "RLE literal run");
    for (int i = 0; i < count; ++i) {
      Put(nibbles_ ? (i % 2 == 0 ? literal[i / 2] >> 4 : literal[i / 2] & 15) : literal[i]);
    }
    if (bytes % 2 == 1 && !in_.AtEnd()) in_.Skip(1, "RLE padding");
  }

  void EndOfLine(std::size_t at) {
    x_ = 0;
    if (++row_ > header_.height) {
      RaiseInvalidPicture(kFormat, "RLE end of line at offset " + std::to_string(at) + " moves past the last row");
    }
  }

  void EndOfBitmap(std::size_t at) const {
    if (row_ < header_.height - 1) {
      RaiseInvalidPicture(kFormat, "RLE end-of-bitmap mark at offset " + std::to_string(at) + " in row " +
                                       std::to_string(row_) + " of " + std::to_string(header_.height) +
                                       ": the data ends before the picture does");
    }
  }

  void Delta(std::size_t at) {
    x_ += in_.U8("RLE delta");
    row_ += in_.U8("RLE delta");
    if (x_ > paddedWidth_ || row_ >= header_.height) {
      RaiseInvalidPicture(kFormat, "RLE delta at offset " + std::to_string(at) + " moves to column " +
                                       std::to_string(x_) + ", row " + std::to_string(row_) + ", outside the " +
                                       std::to_string(header_.width) + " x " + std::to_string(header_.height) +
                                       " image");
    }
  }

  ByteReader& in_;
  const Header& header_;
  Image* image_;
  const bool nibbles_;
  const std::int64_t paddedWidth_;
  std::int64_t x_ = 0;    // the column the next pixel goes to
  std::int64_t row_ = 0;  // the stored row it goes to
};

// Raises for the first pixel whose index lies past the colour table.
void CheckIndices(const Image& image) {
  auto bad = std::find_if(image.pixels.begin(), image.pixels.end(),
                          [&](std::uint8_t index) { return index >= image.palette.size(); });
  if (bad == image.pixels.end()) return;
  std::size_t at = static_cast<std::size_t>(bad - image.pixels.begin());
  RaiseInvalidPicture(kFormat, "pixel index " + std::to_string(*bad) + " at column " +
                                   std::to_string(at % image.width) + ", row " +
                                   std::to_string(at / image.width) + " is past the " +
                                   std::to_string(image.palette.size()) + "-entry colour table");
}

}  // namespace

Image DecodeBmp(std::span<const std::uint8_t> file) {
  ByteReader in(file, kFormat);
  Header header = ReadHeader(in);
  CheckImageSize(header.width, header.height, kFormat);
  CheckPixelOffset(header, file.size());
  Image image;
  image.width = static_cast<std::int32_t>(header.width);
  image.height = static_cast<std::int32_t>(header.height);
  std::size_t count = static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height);
  if (header.bitCount > 8) {
    std::span<const std::uint8_t> data = UncompressedData(file, header);
    const bool withAlpha = AnyAlpha(data, header);
    image.pixels.resize(count * (withAlpha ? 4 : 3));
    DecodeTrueColorRows(data, header, withAlpha, image);
    if (withAlpha) FlattenOnto(image.pixels, TransparentColor(image.pixels));  // as a PNG's alpha is
    return image;
  }
  image.palette = ReadColorTable(in, header);
  if (header.compression == kBiRgb) {
    std::span<const std::uint8_t> data = UncompressedData(file, header);
    image.pixels.resize(count);
    DecodeIndexedRows(data, header, image);
  } else {
    in.Seek(header.pixelOffset, "pixel data");
    RleDecoder(in, header, nullptr).Decode();
    image.pixels.assign(count, 0);
    in.Seek(header.pixelOffset, "pixel data");
    RleDecoder(in, header, &image).Decode();
  }
  if (image.palette.size() < (std::size_t{1} << header.bitCount)) CheckIndices(image);
  return image;
}

}  // namespace vitrello
