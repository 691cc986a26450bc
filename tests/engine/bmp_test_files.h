// SPDX-License-Identifier: GPL-3.0-or-later
// What the BMP tests share: a BMP file built from its parts, for the variants that no tool writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "picture/image.h"

namespace vitrello::testing::bmp {

// Lays out a BMP file as bytes in memory from values the caller picks, without checking that they
// agree, so tests can build unusual headers. BuildBmp sizes the headers, masks and colour table
// first, fills them at fixed little-endian offsets through Put16 and Put32, then appends the pixel
// data unchanged. Row padding and RLE codes must therefore already be in the data.
inline void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::uint8_t>(value), bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
inline void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  Put16(bytes, at, value), Put16(bytes, at + 2, value >> 16);
}

struct BmpParts {
  std::uint32_t headerSize = 40;  // 12 for OS/2 1.x
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bitCount = 8;
  std::uint32_t compression = 0;
  std::uint32_t colorsUsed = 0;
  std::vector<std::uint32_t> masks;  // inside a 52-byte or larger header, else after the header
  std::vector<Rgb> colors;           // the colour table
  std::vector<std::uint8_t> data;    // the pixel data, right after the colour table
};

inline std::vector<std::uint8_t> BuildBmp(const BmpParts& p) {
  bool core = p.headerSize == 12;
  bool masksInHeader = p.headerSize >= 52 && p.headerSize != 64;
  // With a 40-byte header and four masks, the table starts at 14 + 40 + 16 = 70.
  std::size_t tableAt = 14 + p.headerSize + (masksInHeader ? 0 : 4 * p.masks.size());
  std::size_t dataAt = tableAt + p.colors.size() * (core ? 3 : 4);
  std::vector<std::uint8_t> bytes(dataAt, 0);
  bytes[0] = 'B', bytes[1] = 'M';
  Put32(bytes, 10, static_cast<std::uint32_t>(dataAt));
  Put32(bytes, 14, p.headerSize);
  if (core) {
    Put16(bytes, 18, p.width), Put16(bytes, 20, p.height), Put16(bytes, 22, 1), Put16(bytes, 24, p.bitCount);
  } else {
    // Offsets here count from the header's start. The 56-byte minimum leaves room for every field
    // and four masks, even when the header is shorter.
    std::vector<std::uint8_t> info(std::max<std::size_t>(p.headerSize, 56), 0);
    Put32(info, 4, p.width), Put32(info, 8, static_cast<std::uint32_t>(p.height));
    Put16(info, 12, 1), Put16(info, 14, p.bitCount), Put32(info, 16, p.compression);
    Put32(info, 20, static_cast<std::uint32_t>(p.data.size())), Put32(info, 32, p.colorsUsed);
    for (std::size_t i = 0; i < p.masks.size(); ++i)
      Put32(masksInHeader ? info : bytes, masksInHeader ? 40 + 4 * i : 14 + p.headerSize + 4 * i, p.masks[i]);
    // Only headerSize bytes count, so a 52-byte header drops a fourth mask; the size field is
    // already written.
    std::copy_n(info.begin() + 4, p.headerSize - 4, bytes.begin() + 18);
  }
  for (std::size_t i = 0; i < p.colors.size(); ++i) {
    std::size_t at = tableAt + i * (core ? 3 : 4);
    // Entries are stored blue first; a four-byte entry's last byte stays 0.
    bytes[at] = p.colors[i].blue, bytes[at + 1] = p.colors[i].green, bytes[at + 2] = p.colors[i].red;
  }
  bytes.insert(bytes.end(), p.data.begin(), p.data.end());
  // The file size must wait until the pixel data is appended.
  Put32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
  return bytes;
}

}  // namespace vitrello::testing::bmp
