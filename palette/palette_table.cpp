// SPDX-License-Identifier: GPL-3.0-or-later
#include "palette/palette_table.h"

#include "palette/working_bitmap.h"
#include "picture/image.h"

namespace vitrello {

namespace {

constexpr std::uint8_t kReservedByte = 0x20;  // what the reserved byte of each entry is stored as

}  // namespace

// A cleared table reads as 256 black entries, so looking up packed colour 0 in it finds index 0.
void ClearPaletteTable(PaletteTable& table) { table = PaletteTable{}; }

void LoadPaletteTable(PaletteTable& table, const std::string& workBmpPath) {
  // The whole colour table is read before any cell is assigned, so a failed read leaves the table
  // as it was.
  ColorTableBytes bytes = ReadWorkingColorTable(workBmpPath);
  for (int i = 0; i < PaletteTable::kEntries; ++i) {
    // Entry i starts at byte 4 * i with blue first: entry 3 takes blue from byte 12, green from 13
    // and red from 14, and byte 15 is the reserved one.
    std::int32_t blue = bytes[4 * i];
    std::int32_t green = bytes[4 * i + 1];
    std::int32_t red = bytes[4 * i + 2];
    table(PaletteTable::kBlue, i) = blue;
    table(PaletteTable::kGreen, i) = green;
    table(PaletteTable::kRed, i) = red;
    table(PaletteTable::kPacked, i) = PackRgb(Rgb{bytes[4 * i + 2], bytes[4 * i + 1], bytes[4 * i]});
  }
}

void StorePaletteTable(const PaletteTable& table, const std::string& workBmpPath) {
  ColorTableBytes bytes{};
  for (int i = 0; i < PaletteTable::kEntries; ++i) {
    // Only the low 8 bits of a cell reach the file. The packed row is left out, as
    // LoadPaletteTable rebuilds it from the three components.
    bytes[4 * i] = static_cast<std::uint8_t>(table(PaletteTable::kBlue, i));
    bytes[4 * i + 1] = static_cast<std::uint8_t>(table(PaletteTable::kGreen, i));
    bytes[4 * i + 2] = static_cast<std::uint8_t>(table(PaletteTable::kRed, i));
    bytes[4 * i + 3] = kReservedByte;
  }
  WriteWorkingColorTable(workBmpPath, bytes);
}

std::optional<int> FindPaletteIndex(const PaletteTable& table, std::int32_t packed) {
  return FindPaletteIndex(table, packed, [] {});
}

std::optional<int> FindPaletteIndex(const PaletteTable& table, std::int32_t packed,
                                    const std::function<void()>& afterMiss) {
  for (int i = 0; i < PaletteTable::kEntries; ++i) {
    // The cell is read on each pass because afterMiss may change the table meanwhile. A match
    // returns without a call, while a search that finds nothing makes 256 calls, the last one
    // after index 255.
    if (table(PaletteTable::kPacked, i) == packed) return i;
    afterMiss();
  }
  return std::nullopt;
}

SplitColor SplitPackedColor(std::int32_t packed) {
  // For example, 513 is 1 + 2 * 256, which splits into red 1, green 2 and blue 0.
  Rgb color = UnpackRgb(packed);
  return {color.red, color.green, color.blue};
}

}  // namespace vitrello
