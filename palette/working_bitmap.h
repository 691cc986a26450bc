// SPDX-License-Identifier: GPL-3.0-or-later
// The working bitmap: the 8-bit BMP file that holds the displayed image. This file knows the layout of its
// headers and colour table; nothing here touches pixel data.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "codecs/bmp_layout.h"

namespace vitrello {

// The layout is the 8-bit one of bmp_layout.h: the colour table at 54, the pixel data at 1078 or later.
constexpr int kColorTableEntries = 256;
constexpr std::uint64_t kColorTableSize = 4 * kColorTableEntries;  // blue, green, red, reserved

// Blue, green, red and the reserved byte of each of the 256 entries, as they lie in the file.
using ColorTableBytes = std::array<std::uint8_t, kColorTableSize>;

// Reads the colour table. Raises 481 when the file is not an 8-bit bitmap with a 40-byte information
// header, a 256-entry colour table at byte 54 and pixel data at 1078 or later; file errors as ByteFile.
ColorTableBytes ReadWorkingColorTable(const std::string& path);

// Writes the colour table in place at bytes 54-1077, after the same checks; the file's length and every
// other byte stay as they were.
void WriteWorkingColorTable(const std::string& path, const ColorTableBytes& table);

}  // namespace vitrello
