// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows bitmap file layout, as the BMP codec and the working bitmap both read it. File offsets
// count from the start of the file; a header field's offset counts from the start of the information
// header, which follows the 14-byte file header (FileOffset gives the file offset of a field).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vitrello::bmp {

// File header, 14 bytes.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kFileSizeOffset = 2;      // u32: the whole file's length
constexpr std::size_t kPixelOffsetOffset = 10;  // u32: where the pixel data starts
constexpr std::size_t kInfoHeaderOffset = 14;   // u32: the info header's size, then its fields

// Info header sizes.
constexpr std::uint32_t kCoreHeaderSize = 12;    // OS/2 1.x BITMAPCOREHEADER
constexpr std::uint32_t kInfoHeaderSize = 40;    // BITMAPINFOHEADER
constexpr std::uint32_t kV2HeaderSize = 52;      // with red, green and blue masks
constexpr std::uint32_t kV3HeaderSize = 56;      // with an alpha mask too
constexpr std::uint32_t kOs2MinHeaderSize = 16;  // OS/2 2.x headers are 16 to 64 bytes, missing fields 0
constexpr std::uint32_t kOs2MaxHeaderSize = 64;
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kV5HeaderSize = 124;

// Fields of the OS/2 1.x core header.
constexpr std::size_t kCoreWidthField = 4;      // u16
constexpr std::size_t kCoreHeightField = 6;     // u16
constexpr std::size_t kCoreBitCountField = 10;  // u16

// Fields of the other info headers.
constexpr std::size_t kWidthField = 4;         // s32
constexpr std::size_t kHeightField = 8;        // s32, negative for rows stored top-down
constexpr std::size_t kPlanesField = 12;       // u16, 1
constexpr std::size_t kBitCountField = 14;     // u16: bits per pixel
constexpr std::size_t kCompressionField = 16;  // u32
constexpr std::size_t kSizeImageField = 20;    // u32: bytes of pixel data
constexpr std::size_t kXPelsField = 24;        // s32: horizontal resolution, pixels per metre
constexpr std::size_t kYPelsField = 28;        // s32
constexpr std::size_t kClrUsedField = 32;      // u32: colour table entries, 0 for 2^bits
constexpr std::size_t kMasksField = 40;        // u32 x 3: red, green, blue masks in V2 and later headers
constexpr std::size_t kAlphaMaskField = 52;    // u32: the alpha mask in V3 and later headers

// The file offset of an info header field.
constexpr std::size_t FileOffset(std::size_t field) { return kInfoHeaderOffset + field; }

// An 8-bit file with a 40-byte info header, as the writer puts it down: the colour table at once after
// the headers, 256 entries of blue, green, red and a reserved byte, then the pixel data.
constexpr std::size_t kColorTableOffset = kFileHeaderSize + kInfoHeaderSize;  // 54
constexpr std::size_t kPalettedPixelOffset = kColorTableOffset + 256 * 4;     // 1078

}  // namespace vitrello::bmp
