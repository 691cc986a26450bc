// SPDX-License-Identifier: GPL-3.0-or-later
// BMP files: Windows (40, 52, 56, V4 and V5 headers) and OS/2 (1.x and 2.x headers) bitmaps of 1 to 32
// bits per pixel, uncompressed, RLE4, RLE8 or bit fields; written as 8-bit paletted or 24-bit files.
#include "codecs/bmp_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

#include "base/byte_file.h"
#include "base/conversions.h"
#include "base/runtime_error.h"
#include "codecs/bmp_layout.h"
#include "codecs/byte_reader.h"

namespace vitrello {
namespace {

constexpr std::string_view kFormat = "BMP";

using namespace bmp;

// Compression values.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;       // Huffman 1D in OS/2 2.x headers
constexpr std::uint32_t kBiAlphaBitfields = 6;  // four masks after a 40-byte header

// What the writer puts down besides the 8-bit layout.
constexpr std::size_t kTrueColorPixelOffset = kColorTableOffset;  // a 24-bit file's pixel data, at 54
// 72 / 0.0254 = 2834.6, rounded up.
constexpr std::int32_t kPixelsPerMetre = 2835;      // 72 dots per inch

// Filled in steps by ReadHeader: the file header gives pixelOffset, ReadInfoFields the dimensions
// and format, and ReadMasks the masks, moving colorTableOffset when they follow the header. The
// dimensions are still unchecked then; callers pass them to CheckImageSize before using them.
struct Header {
  std::uint32_t headerSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // always positive; topDown tells the row order
  bool topDown = false;
  std::uint32_t bitCount = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t colorsUsed = 0;          // 0: 2^bitCount for paletted files
  std::array<std::uint32_t, 3> masks{};  // red, green, blue for 16 and 32 bits per pixel
  std::size_t colorTableOffset = 0;      // right after the headers and masks
  std::size_t colorEntrySize = 4;        // 3 in OS/2 1.x files
  std::uint32_t pixelOffset = 0;
};

std::string MaskText(std::uint32_t mask) { return "0x" + Hex(mask, 8); }

// Sizes shared with Windows headers (40, 52 and 56 bytes) count as Windows.
// CheckBitCountAndCompression depends on this split, since compression 3 means bit fields in one
// family and Huffman coding in the other.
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
    // Zero is refused before the shift below: countr_zero(0) is 32, and shifting a 32-bit value by
    // 32 is undefined.
    if (mask == 0) RaiseInvalidPicture(kFormat, name + " is zero");
    // The test for 32 bits comes first for the same reason; in a 32-bit pixel no mask bit can lie
    // outside anyway.
    if (bitCount < 32 && (mask >> bitCount) != 0) {
      RaiseInvalidPicture(kFormat, name + " has bits beyond the " + std::to_string(bitCount) + "-bit pixel");
    }
    // With its trailing zeros gone, an unbroken run is one less than a power of two and shares no
    // bit with its successor: 0x07E0 gives 0x3F, and 0x3F & 0x40 is 0. A mask with a gap, 0x5,
    // gives 0x5 & 0x6 = 4 and is refused. A full 32-bit mask wraps to 0 and passes.
    std::uint32_t run = mask >> std::countr_zero(mask);
    if ((run & (run + 1)) != 0) RaiseInvalidPicture(kFormat, name + " is not contiguous");
  }
  if ((masks[0] & masks[1]) != 0 || (masks[0] & masks[2]) != 0 || (masks[1] & masks[2]) != 0) {
    RaiseInvalidPicture(kFormat, "bit-field masks " + MaskText(masks[0]) + ", " + MaskText(masks[1]) + ", " +
                                     MaskText(masks[2]) + " overlap");
  }
}

// Three steps, each with its own message: the bit count alone, the compression value for this
// header family, then the two together. Later code relies on the result: RLE8 comes only with 8
// bits, RLE4 only with 4, and masks only with 16 or 32.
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
  // Only 3 and 6 can satisfy the last comparison, as larger unknown values were refused above.
  bool fits = (compression == kBiRgb) || (compression == kBiRle8 && bits == 8) ||
              (compression == kBiRle4 && bits == 4) ||
              (compression >= kBiBitfields && (bits == 16 || bits == 32));
  if (!fits) {
    RaiseInvalidPicture(kFormat, "compression " + std::to_string(compression) + " does not go with " +
                                     std::to_string(bits) + " bits per pixel");
  }
}

// Reads the bit-field masks: from a V2 or later header, or after a 40-byte one.
void ReadMasks(ByteReader& in, std::span<const std::uint8_t> info, Header& header) {
  // Without stored masks, 16-bit pixels are five bits a colour with the top bit unused, and 32-bit
  // ones are blue, green, red and an ignored byte. These constants need no CheckMasks.
  if (header.compression == kBiRgb) {
    header.masks = header.bitCount == 16 ? std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                                         : std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF};
    return;
  }
  // These headers hold the masks themselves, so the colour table offset stays right after the
  // header. OS/2 headers of such a size never get here, because bit fields are refused for them.
  if (header.headerSize >= kV2HeaderSize) {
    for (std::size_t i = 0; i < 3; ++i) header.masks[i] = GetLe32(info, kMasksField + 4 * i);
  } else {
    // The masks push back the end of the headers: from 54 to 66 with three of them, to 70 with
    // four. The alpha mask is read only to step over it. CheckPixelOffset later compares the pixel
    // data offset with the moved value.
    in.Seek(header.colorTableOffset, "bit-field masks");
    for (std::uint32_t& mask : header.masks) mask = in.Le32("bit-field masks");
    if (header.compression == kBiAlphaBitfields) in.Le32("alpha bit-field mask");
    header.colorTableOffset = in.Offset();
  }
  CheckMasks(header.masks, header.bitCount);
}

// Reads the fields of an info header, given zero-extended to 124 bytes.
void ReadInfoFields(std::span<const std::uint8_t> info, Header& header) {
  // This header has unsigned 16-bit dimensions and neither compression nor colour count, so those
  // keep their defaults: uncompressed, bottom row first, a table sized by the bit count.
  if (header.headerSize == kCoreHeaderSize) {
    header.width = GetLe16(info, kCoreWidthField);
    header.height = GetLe16(info, kCoreHeightField);
    header.bitCount = GetLe16(info, kCoreBitCountField);
    header.colorEntrySize = 3;
    return;
  }
  header.width = static_cast<std::int32_t>(GetLe32(info, kWidthField));
  // Widened to 64 bits before the sign is dropped, so that even -2147483648 can be negated. A
  // stored height of -10 becomes 10 rows, top row first.
  std::int64_t height = static_cast<std::int32_t>(GetLe32(info, kHeightField));
  header.topDown = height < 0;
  header.height = height < 0 ? -height : height;
  header.bitCount = GetLe16(info, kBitCountField);
  header.compression = GetLe32(info, kCompressionField);
  header.colorsUsed = GetLe32(info, kClrUsedField);
}

// Reads as far as the masks and leaves the colour table and pixels alone, so the start of a file
// is enough. Dimensions and pixelOffset are not yet checked against limits or the file size; both
// callers do that next.
Header ReadHeader(ByteReader& in) {
  // The size is tested first, so that an empty or one-byte file gets a message about its signature
  // and not one about a failed read.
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
  // This must precede the copy into `info`, which has room for 124 bytes: a longer header would
  // run over its end.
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
  // 24-bit files keep zero masks; DecodeTrueColorRows tests their bit count and never uses the
  // masks.
  if (header.bitCount == 16 || header.bitCount == 32) ReadMasks(in, info, header);
  return header;
}

// The colour table in file order: colorsUsed entries, or 2^bits when 0 (for OS/2 1.x files, as many as
// lie before the pixel data, up to 2^bits).
std::vector<Rgb> ReadColorTable(ByteReader& in, const Header& header) {
  // A 4-bit file with colorsUsed 0 has 16 entries. Callers come here with at most 8 bits, so only
  // a stored count can exceed 256, and the limit also bounds the allocation below.
  std::uint64_t count = header.colorsUsed != 0 ? header.colorsUsed : std::uint64_t{1} << header.bitCount;
  if (count > 256) {
    RaiseInvalidPicture(kFormat, "colour table of " + std::to_string(count) + " entries (at most 256)");
  }
  std::uint64_t end = header.colorTableOffset + count * header.colorEntrySize;
  // A stored count that does not fit is an error, while an implied one is cut to the room there
  // is, whatever the header type. With 3-byte entries from offset 26 and pixel data at 74, (74 -
  // 26) / 3 = 16 entries remain of 256. CheckPixelOffset has to run first, or the subtraction
  // could wrap.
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
    // Entries are stored blue, green, red; the fourth byte of a 4-byte entry is ignored.
    color = Rgb{entry[2], entry[1], entry[0]};
  }
  return palette;
}

// Raises unless the pixel data starts after the headers and inside the file.
void CheckPixelOffset(const Header& header, std::uint64_t fileSize) {
  // Later code subtracts pixelOffset from the file size, and colorTableOffset from pixelOffset, in
  // unsigned arithmetic; these two tests keep both differences from wrapping. The colour table's
  // own length is left to ReadColorTable.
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

// In a bottom-up picture of 3 rows, file row 0 is image row 2; in a top-down one the numbers
// agree.
std::size_t ImageRow(const Header& header, std::int64_t fileRow) {
  return static_cast<std::size_t>(header.topDown ? fileRow : header.height - 1 - fileRow);
}

// Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
// words, 12 bytes.
std::uint64_t RowStride(const Header& header) {
  return (static_cast<std::uint64_t>(header.width) * header.bitCount + 31) / 32 * 4;
}

// The bytes of uncompressed pixel rows (the last row's padding may be missing).
std::uint64_t UncompressedBytes(const Header& header) {
  // For 3 x 2 pixels of 24 bits this is 12 bytes for the first row and 9 for the last, 21 in all.
  std::uint64_t lastRow = (static_cast<std::uint64_t>(header.width) * header.bitCount + 7) / 8;
  return RowStride(header) * static_cast<std::uint64_t>(header.height - 1) + lastRow;
}

// Raises unless the uncompressed pixel rows lie inside a file of fileSize bytes.
void CheckUncompressedData(const Header& header, std::uint64_t fileSize) {
  std::uint64_t needed = UncompressedBytes(header);
  // Comparing with the bytes left, and not adding the offset to `needed`, gives the message its
  // figure; the difference cannot wrap once CheckPixelOffset has passed.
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
  // Runs may cover the padding, so the padded width counts: 5 pixels of 4 bits fill a 4-byte row,
  // which holds 8. Two such rows give 2 * 8 * 2 + 6 * 2 + 2 = 46 bytes.
  std::uint64_t paddedWidth = RowStride(header) * 8 / header.bitCount;
  return 2 * paddedWidth * static_cast<std::uint64_t>(header.height) + 6 * static_cast<std::uint64_t>(header.height) + 2;
}

// Above 8 bits only plain or bit-field data gets through CheckBitCountAndCompression, and both lie
// in full rows.
bool IsUncompressed(const Header& header) { return header.bitCount > 8 || header.compression == kBiRgb; }

// The uncompressed pixel rows, checked to lie inside the file.
std::span<const std::uint8_t> UncompressedData(std::span<const std::uint8_t> file, const Header& header) {
  CheckUncompressedData(header, file.size());
  return file.subspan(header.pixelOffset);
}

// Needs data checked by UncompressedData and `image.pixels` already sized, as it tests no bounds.
// Padding bits are never read.
void DecodeIndexedRows(std::span<const std::uint8_t> data, const Header& header, Image& image) {
  std::size_t stride = RowStride(header);
  std::uint32_t bits = header.bitCount;
  std::uint32_t valueMask = (1u << bits) - 1;
  for (std::int64_t fileRow = 0; fileRow < header.height; ++fileRow) {
    const std::uint8_t* row = data.data() + static_cast<std::size_t>(fileRow) * stride;
    std::uint8_t* out = image.pixels.data() + ImageRow(header, fileRow) * image.width;
    for (std::size_t x = 0; x < static_cast<std::size_t>(image.width); ++x) {
      std::size_t bit = x * bits;
      // The leftmost pixel sits in a byte's highest bits. At 2 bits, pixel 1 starts at bit 2 and
      // is shifted down by 8 - 2 - 2 = 4; at 8 bits the shift is 0.
      std::uint32_t shift = 8 - bits - (bit & 7);
      out[x] = static_cast<std::uint8_t>((row[bit >> 3] >> shift) & valueMask);
    }
  }
}

// One colour component of a bit-field pixel, scaled to 0..255.
std::uint8_t MaskedComponent(std::uint32_t value, std::uint32_t mask) {
  // Half of the divisor is added to round to nearest: 16 under mask 0x03E0 becomes (16 * 255 + 15)
  // / 31 = 132, and the full 31 becomes 255. 64 bits are needed because a wide mask's component
  // times 255 exceeds 32. CheckMasks refuses a zero mask, which would divide by zero here.
  int shift = std::countr_zero(mask);
  std::uint64_t top = mask >> shift;
  std::uint64_t component = (value & mask) >> shift;
  return static_cast<std::uint8_t>((component * 255 + top / 2) / top);
}

void DecodeTrueColorRows(std::span<const std::uint8_t> data, const Header& header, Image& image) {
  std::size_t stride = RowStride(header);
  std::size_t bytesPerPixel = header.bitCount / 8;
  // The common layouts only need their bytes swapped. 24-bit files must take this path, since
  // their masks are zero. The fourth byte of a 32-bit pixel is dropped, so no alpha reaches the
  // image.
  bool plainBgr =
      header.bitCount == 24 || header.masks == std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
  for (std::int64_t fileRow = 0; fileRow < header.height; ++fileRow) {
    const std::uint8_t* in = data.data() + static_cast<std::size_t>(fileRow) * stride;
    std::uint8_t* out = image.pixels.data() + ImageRow(header, fileRow) * image.width * 3;
    for (std::size_t x = 0; x < static_cast<std::size_t>(image.width); ++x, in += bytesPerPixel, out += 3) {
      if (plainBgr) {
        out[0] = in[2], out[1] = in[1], out[2] = in[0];
        continue;
      }
      // Pixels are little-endian: the first byte is the lowest, and a 16-bit pixel stops at two.
      std::uint32_t value = in[0] | (in[1] << 8);
      if (bytesPerPixel == 4)
        value |= (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
      for (std::size_t c = 0; c < 3; ++c) out[c] = MaskedComponent(value, header.masks[c]);
    }
  }
}

// RLE8 and RLE4. Runs and literal runs stay inside one row; they may cover the row's padding (as
// ImageMagick writes them), whose pixels are dropped. Pixels nothing sets, those a delta skips, stay
// index 0. The data must reach the last row: it may end there without an end-of-bitmap mark, but not
// inside a command, and a mark before the last row ends the data before the picture. With no image,
// the data is only checked, so that a file whose data does not hold its picture is refused before the
// picture is allocated.
void DecodeRle(ByteReader& in, const Header& header, Image* image) {
  const bool nibbles = header.compression == kBiRle4;
  const std::int64_t width = header.width;
  const std::int64_t paddedWidth = static_cast<std::int64_t>(RowStride(header) * 8 / header.bitCount);
  std::int64_t x = 0;
  std::int64_t row = 0;
  // Called before any pixel of a run is placed, so `put` needs no bounds test of its own. `row`
  // can equal the height here, after the end of line that closes the last row; only a run that
  // follows it is an error.
  auto checkRun = [&](std::size_t at, std::int64_t count) {
    if (row >= header.height) {
      RaiseInvalidPicture(kFormat, "RLE run at offset " + std::to_string(at) + " lies past the last row");
    }
    if (x + count > paddedWidth) {
      RaiseInvalidPicture(kFormat, "RLE run of " + std::to_string(count) + " pixels at offset " +
                                       std::to_string(at) + " passes the end of row " + std::to_string(row) +
                                       " (column " + std::to_string(x) + " of " +
                                       std::to_string(paddedWidth) + " with padding)");
    }
  };
  // The column advances even when the pixel falls in the padding or there is no image, so that
  // checking and decoding follow the same positions.
  auto put = [&](std::uint32_t index) {
    if (image != nullptr && x < width)
      image->pixels[ImageRow(header, row) * width + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(index);
    ++x;
  };
  while (!in.AtEnd()) {
    std::size_t at = in.Offset();
    std::uint8_t count = in.U8("RLE data");
    std::uint8_t value = in.U8("RLE data");
    if (count > 0) {
      checkRun(at, count);
      // The checking pass moves over the whole run at once; only decoding needs its single pixels.
      if (image == nullptr) {
        x += count;
        continue;
      }
      // An RLE4 run alternates the two halves of its byte, high one first: count 3 with value 0x12
      // gives 1, 2, 1.
      for (int i = 0; i < count; ++i) put(nibbles ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
    } else if (value == 0) {
      x = 0;
      // Reaching `row == height` is allowed, since the last row may have its own end of line
      // before the end-of-bitmap mark. One more is refused.
      if (++row > header.height) {
        RaiseInvalidPicture(kFormat,
                            "RLE end of line at offset " + std::to_string(at) + " moves past the last row");
      }
    } else if (value == 1) {
      // The mark may come in the last row, even partway through it, or just after it. Bytes behind
      // the mark are not read.
      if (row < header.height - 1) {
        RaiseInvalidPicture(kFormat, "RLE end-of-bitmap mark at offset " + std::to_string(at) + " in row " +
                                         std::to_string(row) + " of " + std::to_string(header.height) +
                                         ": the data ends before the picture does");
      }
      return;
    } else if (value == 2) {
      // A delta moves right and down from the current position and, unlike an end of line, keeps
      // the column. It may stop at the very end of a padded row, where any further run would fail
      // checkRun.
      x += in.U8("RLE delta");
      row += in.U8("RLE delta");
      if (x > paddedWidth || row >= header.height) {
        RaiseInvalidPicture(kFormat, "RLE delta at offset " + std::to_string(at) + " moves to column " +
                                         std::to_string(x) + ", row " + std::to_string(row) +
                                         ", outside the " + std::to_string(width) + " x " +
                                         std::to_string(header.height) + " image");
      }
    } else {
      checkRun(at, value);
      // Two RLE4 pixels share a byte, and an odd last one takes a whole byte: 5 pixels need 3
      // bytes.
      std::size_t bytes = nibbles ? (value + 1u) / 2 : value;
      std::span<const std::uint8_t> literal = in.Bytes(bytes, "RLE literal run");
      for (int i = 0; i < value; ++i) {
        put(nibbles ? (i % 2 == 0 ? literal[i / 2] >> 4 : literal[i / 2] & 15) : literal[i]);
      }
      // Literal data is padded to an even length, so those 3 bytes are followed by one to skip.
      // Its absence is accepted where the data ends right there.
      if (bytes % 2 == 1 && !in.AtEnd()) in.Skip(1, "RLE padding");
    }
  }
  if (row < header.height - 1) {
    RaiseInvalidPicture(kFormat, "RLE data ends at offset " + std::to_string(in.Offset()) + " in row " +
                                     std::to_string(row) + " of " + std::to_string(header.height) +
                                     ", without an end-of-bitmap mark");
  }
}

// Raises for the first pixel whose index lies past the colour table.
void CheckIndices(const Image& image) {
  // The search runs in image order from the top row, not in file order. The position follows from
  // the width: pixel 7 of a 5-wide image is column 2, row 1.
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

// Works from the first bytes of a file, with the whole size given apart, and reads neither colour
// table nor pixels. Both the dimensions and the pixel offset are checked before the byte counts
// are computed from them.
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
    // The RLE length is not stored in a field read here, so the bound assumes the worst case and
    // is cut to the file size, as real data is usually shorter.
    found.bytesNeeded = std::min(fileSize, header.pixelOffset + LargestRleBytes(header));
  }
  return found;
}

// Every path proves that the file holds the picture before it allocates the pixels, so a tiny file
// claiming huge dimensions fails without the memory being taken. Keep that order when adding a
// format.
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
    image.pixels.resize(count * 3);
    DecodeTrueColorRows(data, header, image);
    return image;
  }
  image.palette = ReadColorTable(in, header);
  if (header.compression == kBiRgb) {
    std::span<const std::uint8_t> data = UncompressedData(file, header);
    image.pixels.resize(count);
    DecodeIndexedRows(data, header, image);
  } else {
    // Two passes over the same data: the first has no image and only raises errors, the second
    // writes. Each needs its own seek, because the first leaves the reader at the end of the data.
    in.Seek(header.pixelOffset, "pixel data");
    DecodeRle(in, header, nullptr);
    // Zeros are needed here, as pixels that no run or literal covers are never written.
    image.pixels.assign(count, 0);
    in.Seek(header.pixelOffset, "pixel data");
    DecodeRle(in, header, &image);
  }
  // A table with an entry for each value the bit count allows, such as 16 at 4 bits, cannot be
  // passed, so the scan is left out.
  if (image.palette.size() < (std::size_t{1} << header.bitCount)) CheckIndices(image);
  return image;
}

namespace {

// EncodeBmp copies by width and height without further tests, so the pixel vector has to match
// them exactly: one byte a pixel with a palette, three without.
void CheckEncodable(const Image& image) {
  CheckEncodableSize(image.width, image.height, kFormat);
  std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  if (image.palette.size() > 256 || image.pixels.size() != count * (image.IsPaletted() ? 1 : 3)) {
    Raise(kErrInvalidCall, "BMP: the image's palette or pixel count does not match its size");
  }
}

// The file header and a 40-byte info header for an 8-bit (paletted) or 24-bit file.
void WriteHeaders(std::span<std::uint8_t> file, const Image& image, std::uint32_t pixelOffset) {
  // Expects a zeroed buffer: fields not written here, such as the reserved ones, count as 0. The
  // casts to 32 bits hold because EncodeBmp has refused larger files.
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
  // The table is written at its full 256 entries however short the palette is, which keeps the
  // pixel data at one fixed offset.
  PutLe32(file, info + kClrUsedField, paletted ? 256 : 0);  // important colours (at 50) stay 0: all
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const Image& image) {
  CheckEncodable(image);
  const bool paletted = image.IsPaletted();
  const std::size_t width = static_cast<std::size_t>(image.width);
  const std::size_t rowBytes = paletted ? width : width * 3;
  // Rows are rounded up to a multiple of 4 bytes: 5 paletted pixels take 8, and 3 true-colour ones
  // take 12 for their 9.
  const std::size_t stride = (rowBytes + 3) / 4 * 4;
  const std::size_t pixelOffset = paletted ? kPalettedPixelOffset : kTrueColorPixelOffset;
  // Computed in 64 bits so that an oversized image is noticed here, before the size fields, which
  // have only 32, would cut it short.
  const std::uint64_t fileSize =
      pixelOffset + std::uint64_t{stride} * static_cast<std::uint64_t>(image.height);
  if (fileSize > UINT32_MAX) Raise(kErrInvalidCall, "BMP: the image is too large for a BMP file");
  // The zero fill also supplies the row padding, which the loops below never touch.
  std::vector<std::uint8_t> file(fileSize, 0);
  WriteHeaders(file, image, static_cast<std::uint32_t>(pixelOffset));
  for (std::size_t i = 0; i < image.palette.size(); ++i) {  // entries past the palette stay black
    std::uint8_t* entry = &file[kColorTableOffset + 4 * i];
    entry[0] = image.palette[i].blue, entry[1] = image.palette[i].green, entry[2] = image.palette[i].red;
  }
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {  // bottom row first
    const std::uint8_t* in = image.pixels.data() + y * rowBytes;
    // With 3 rows, image row 0 goes to file row 2, in keeping with the positive height in the
    // header.
    std::uint8_t* out = &file[pixelOffset + (image.height - 1 - y) * stride];
    if (paletted) {
      std::copy(in, in + rowBytes, out);
      continue;
    }
    for (std::size_t x = 0; x < width; ++x) {
      // The image holds red, green, blue and the file blue, green, red.
      out[3 * x] = in[3 * x + 2], out[3 * x + 1] = in[3 * x + 1], out[3 * x + 2] = in[3 * x];
    }
  }
  return file;
}

}  // namespace vitrello
