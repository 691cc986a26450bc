// SPDX-License-Identifier: GPL-3.0-or-later
// What a BMP file's headers say: the check that the component makes before it reads the rest of a file,
// and the codec's own view of the headers, which its header check, decoder and encoder share (what the
// file header and the info header, Windows or OS/2 with bit-field masks, say, and where the pixel data
// lies and how large it is).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "codecs/bmp_layout.h"
#include "codecs/byte_reader.h"
#include "picture/image.h"

namespace vitrello {

// What the headers at the start of a BMP file of fileSize bytes say: the picture's size and the bytes up
// to the end of its pixel data. Raises 481 for what the headers alone refuse: a broken header, a size
// that does not open (PictureTooLarge), pixel data that lies past the end or, uncompressed, does not all
// lie in the file.
FileHeader BmpFileHeader(std::span<const std::uint8_t> start, std::uint64_t fileSize);

}  // namespace vitrello

namespace vitrello::bmp {

inline constexpr std::string_view kFormat = "BMP";

// Compression values.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;       // Huffman 1D in OS/2 2.x headers
constexpr std::uint32_t kBiAlphaBitfields = 6;  // four masks after a 40-byte header

// What the headers say, as the decoder reads them.
struct Header {
  std::uint32_t headerSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // always positive; topDown tells the row order
  bool topDown = false;
  std::uint32_t bitCount = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t colorsUsed = 0;          // 0: 2^bitCount for paletted files
  std::array<std::uint32_t, 3> masks{};  // red, green, blue for 16 and 32 bits per pixel
  // The alpha of 32-bit pixels: the mask a header states, or the fourth byte of an uncompressed pixel;
  // 0 for none (also for 16-bit pixels, and for a mask that is no run of bits of its own).
  std::uint32_t alphaMask = 0;
  std::size_t colorTableOffset = 0;      // right after the headers and masks
  std::size_t colorEntrySize = 4;        // 3 in OS/2 1.x files
  std::uint32_t pixelOffset = 0;
};

// Reads the file header, the info header and the bit-field masks; raises 481 (naming the fault) for a
// header that is not a BMP's or that this decoder does not read. An alpha mask that does not fit is left
// out, as files with no alpha had it before it was read.
Header ReadHeader(ByteReader& in);

// Raises unless the pixel data starts after the headers and inside the file.
void CheckPixelOffset(const Header& header, std::uint64_t fileSize);

// The bytes of one stored row, padded to 4.
std::uint64_t RowStride(const Header& header);
// The bytes of uncompressed pixel rows (the last row's padding may be missing).
std::uint64_t UncompressedBytes(const Header& header);
// Raises unless the uncompressed pixel rows lie inside a file of fileSize bytes.
void CheckUncompressedData(const Header& header, std::uint64_t fileSize);
// The most bytes RLE data can take for the picture.
std::uint64_t LargestRleBytes(const Header& header);
bool IsUncompressed(const Header& header);

}  // namespace vitrello::bmp
