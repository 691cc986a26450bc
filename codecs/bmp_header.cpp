// SPDX-License-Identifier: GPL-3.0-or-later
// BMP headers: Windows (40, 52, 56, V4 and V5 headers) and OS/2 (1.x and 2.x headers) info headers of 1
// to 32 bits per pixel, uncompressed, RLE4, RLE8 or bit fields; and the check of a file's headers before
// the rest of it is read.
#include "codecs/bmp_header.h"

#include <algorithm>
#include <bit>
#include <string>

#include "base/byte_file.h"
#include "base/conversions.h"
#include "base/runtime_error.h"

namespace vitrello::bmp {
namespace {

std::string MaskText(std::uint32_t mask) { return "0x" + Hex(mask, 8); }

bool IsOs2InfoHeader(std::uint32_t size) {
  return size >= kOs2MinHeaderSize && size <= kOs2MaxHeaderSize && size != kInfoHeaderSize &&
         size != kV2HeaderSize && size != kV3HeaderSize;
}

// Raises unless each mask is one run of bits inside the pixel, and no two masks share a bit.
void CheckMasks(const std::array<std::uint32_t, 3>& masks, std::uint32_t bitCount) {
  static constexpr const char* kNames[] = {"red", "green", "blue"};
  for (std::size_t i = 0; i < 3; ++i) {
    std::uint32_t mask = masks[i];
    std::string name = std::string(kNames[i]) + " bit-field mask " + MaskText(mask);
    if (mask == 0) RaiseInvalidPicture(kFormat, name + " is zero");
    if (bitCount < 32 && (mask >> bitCount) != 0) {
      RaiseInvalidPicture(kFormat, name + " has bits beyond the " + std::to_string(bitCount) + "-bit pixel");
    }
    std::uint32_t run = mask >> std::countr_zero(mask);
    if ((run & (run + 1)) != 0) RaiseInvalidPicture(kFormat, name + " is not contiguous");
  }
  if ((masks[0] & masks[1]) != 0 || (masks[0] & masks[2]) != 0 || (masks[1] & masks[2]) != 0) {
    RaiseInvalidPicture(kFormat, "bit-field masks " + MaskText(masks[0]) + ", " + MaskText(masks[1]) + ", " +
                                     MaskText(masks[2]) + " overlap");
  }
}

void CheckBitCountAndCompression(const Header& header) {
  std::uint32_t bits = header.bitCount;
  std::uint32_t compression = header.compression;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    RaiseInvalidPicture(kFormat, "unsupported bits per pixel " + std::to_string(bits));
  }
  bool os2 = IsOs2InfoHeader(header.headerSize);
  bool known = compression == kBiRgb || compression == kBiRle8 || compression == kBiRle4 ||
               (!os2 && (compression == kBiBitfields || compression == kBiAlphaBitfields));
  if (!known || (header.headerSize == kCoreHeaderSize && compression != kBiRgb)) {
    RaiseInvalidPicture(kFormat, "unknown compression " + std::to_string(compression));
  }
  bool fits = (compression == kBiRgb) || (compression == kBiRle8 && bits == 8) ||
              (compression == kBiRle4 && bits == 4) ||
              (compression >= kBiBitfields && (bits == 16 || bits == 32));
  if (!fits) {
    RaiseInvalidPicture(kFormat, "compression " + std::to_string(compression) + " does not go with " +
                                     std::to_string(bits) + " bits per pixel");
  }
}

// The alpha mask of a 32-bit pixel, or 0 when it is no run of bits apart from the colour masks. (The
// alpha of 16-bit pixels is left out, as it always has been.)
std::uint32_t FittingAlphaMask(std::uint32_t alpha, const Header& header) {
  const auto [red, green, blue] = header.masks;
  std::uint32_t run = alpha == 0 ? 0 : alpha >> std::countr_zero(alpha);
  bool contiguous = run != 0 && (run & (run + 1)) == 0;
  return header.bitCount == 32 && contiguous && (alpha & (red | green | blue)) == 0 ? alpha : 0;
}

// Reads the bit-field masks, from a V2 or later header or after a 40-byte one, and the alpha mask of
// 32-bit pixels: from a V3 or later header, after a 40-byte one with alpha bit fields, or the fourth byte
// of an uncompressed pixel.
void ReadMasks(ByteReader& in, std::span<const std::uint8_t> info, Header& header) {
  if (header.compression == kBiRgb) {
    header.masks = header.bitCount == 16 ? std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                                         : std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF};
    header.alphaMask = header.bitCount == 32 ? 0xFF000000 : 0;
    return;
  }
  std::uint32_t alpha = 0;
  if (header.headerSize >= kV2HeaderSize) {
    for (std::size_t i = 0; i < 3; ++i) header.masks[i] = GetLe32(info, kMasksField + 4 * i);
    if (header.headerSize >= kV3HeaderSize) alpha = GetLe32(info, kAlphaMaskField);
  } else {
    in.Seek(header.colorTableOffset, "bit-field masks");
    for (std::uint32_t& mask : header.masks) mask = in.Le32("bit-field masks");
    if (header.compression == kBiAlphaBitfields) alpha = in.Le32("alpha bit-field mask");
    header.colorTableOffset = in.Offset();
  }
  CheckMasks(header.masks, header.bitCount);
  header.alphaMask = FittingAlphaMask(alpha, header);
}

// Reads the fields of an info header, given zero-extended to 124 bytes.
void ReadInfoFields(std::span<const std::uint8_t> info, Header& header) {
  if (header.headerSize == kCoreHeaderSize) {
    header.width = GetLe16(info, kCoreWidthField);
    header.height = GetLe16(info, kCoreHeightField);
    header.bitCount = GetLe16(info, kCoreBitCountField);
    header.colorEntrySize = 3;
    return;
  }
  header.width = static_cast<std::int32_t>(GetLe32(info, kWidthField));
  std::int64_t height = static_cast<std::int32_t>(GetLe32(info, kHeightField));
  header.topDown = height < 0;
  header.height = height < 0 ? -height : height;
  header.bitCount = GetLe16(info, kBitCountField);
  header.compression = GetLe32(info, kCompressionField);
  header.colorsUsed = GetLe32(info, kClrUsedField);
}

}  // namespace

Header ReadHeader(ByteReader& in) {
  if (in.Size() < 2 || in.U8("signature") != 'B' || in.U8("signature") != 'M') {
    RaiseInvalidPicture(kFormat,
                        in.Size() == 0 ? "the file is empty" : "the file does not start with \"BM\"");
  }
  in.Need(kFileHeaderSize + 4 - in.Offset(), "file header");
  Header header;
  in.Seek(kPixelOffsetOffset, "file header");
  header.pixelOffset = in.Le32("file header");
  header.headerSize = in.Le32("info header size");
  bool windows = header.headerSize == kInfoHeaderSize || header.headerSize == kV2HeaderSize ||
                 header.headerSize == kV3HeaderSize || header.headerSize == kV4HeaderSize ||
                 header.headerSize == kV5HeaderSize;
  if (header.headerSize != kCoreHeaderSize && !windows && !IsOs2InfoHeader(header.headerSize)) {
    RaiseInvalidPicture(kFormat, "unknown info header size " + std::to_string(header.headerSize) +
                                     " at offset " + std::to_string(kInfoHeaderOffset));
  }
  in.Seek(kInfoHeaderOffset, "info header");
  std::span<const std::uint8_t> given = in.Bytes(header.headerSize, "info header");
  header.colorTableOffset = in.Offset();
  std::array<std::uint8_t, kV5HeaderSize> info{};  // fields a short OS/2 2.x header leaves out are 0
  std::copy(given.begin(), given.end(), info.begin());
  ReadInfoFields(info, header);
  CheckBitCountAndCompression(header);
  if (header.bitCount == 16 || header.bitCount == 32) ReadMasks(in, info, header);
  return header;
}

void CheckPixelOffset(const Header& header, std::uint64_t fileSize) {
  if (header.pixelOffset >= fileSize) {
    RaiseInvalidPicture(kFormat, "pixel data offset " + std::to_string(header.pixelOffset) +
                                     " is past the end of the " + std::to_string(fileSize) + "-byte file");
  }
  if (header.pixelOffset < header.colorTableOffset) {
    RaiseInvalidPicture(kFormat, "pixel data offset " + std::to_string(header.pixelOffset) +
                                     " lies inside the headers, which end at " +
                                     std::to_string(header.colorTableOffset));
  }
}

std::uint64_t RowStride(const Header& header) {
  return (static_cast<std::uint64_t>(header.width) * header.bitCount + 31) / 32 * 4;
}

std::uint64_t UncompressedBytes(const Header& header) {
  std::uint64_t lastRow = (static_cast<std::uint64_t>(header.width) * header.bitCount + 7) / 8;
  return RowStride(header) * static_cast<std::uint64_t>(header.height - 1) + lastRow;
}

void CheckUncompressedData(const Header& header, std::uint64_t fileSize) {
  std::uint64_t needed = UncompressedBytes(header);
  if (needed > fileSize - header.pixelOffset) {
    RaiseInvalidPicture(kFormat, std::to_string(header.width) + " x " + std::to_string(header.height) +
                                     " at " + std::to_string(header.bitCount) + " bits per pixel needs " +
                                     std::to_string(needed) + " bytes of pixel data at offset " +
                                     std::to_string(header.pixelOffset) + ", the file has " +
                                     std::to_string(fileSize - header.pixelOffset));
  }
}

// The most bytes RLE data can take for the picture: two a pixel (a run of one), an end of line and a
// delta a row, and the end-of-bitmap mark.
std::uint64_t LargestRleBytes(const Header& header) {
  std::uint64_t paddedWidth = RowStride(header) * 8 / header.bitCount;
  return 2 * paddedWidth * static_cast<std::uint64_t>(header.height) + 6 * static_cast<std::uint64_t>(header.height) + 2;
}

bool IsUncompressed(const Header& header) { return header.bitCount > 8 || header.compression == kBiRgb; }

}  // namespace vitrello::bmp

namespace vitrello {

using namespace bmp;

FileHeader BmpFileHeader(std::span<const std::uint8_t> start, std::uint64_t fileSize) {
  ByteReader in(start, kFormat);
  Header header = ReadHeader(in);
  CheckImageSize(header.width, header.height, kFormat);
  CheckPixelOffset(header, fileSize);
  FileHeader found{{header.width, header.height}, fileSize};
  if (IsUncompressed(header)) {
    CheckUncompressedData(header, fileSize);
    found.bytesNeeded = header.pixelOffset + UncompressedBytes(header);
  } else {
    found.bytesNeeded = std::min(fileSize, header.pixelOffset + LargestRleBytes(header));
  }
  return found;
}

}  // namespace vitrello
