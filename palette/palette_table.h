// SPDX-License-Identifier: GPL-3.0-or-later
// The palette table: red, green, blue and packed colour of each of the working bitmap's 256 entries.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/runtime_error.h"

namespace vitrello {

// 4 rows x 256 palette indices of 32-bit integers, addressed as (row, index).
class PaletteTable {
 public:
  enum Row { kRed = 0, kGreen = 1, kBlue = 2, kPacked = 3 };
  static constexpr int kEntries = 256;

  // A row outside 0-3 or an index outside 0-255 raises 9 "Subscript out of range".
  std::int32_t& operator()(int row, int index) { return cells_[Checked(row, 4)][Checked(index, kEntries)]; }
  std::int32_t operator()(int row, int index) const { return cells_[Checked(row, 4)][Checked(index, kEntries)]; }
  friend bool operator==(const PaletteTable&, const PaletteTable&) = default;

 private:
  static std::size_t Checked(int value, int limit) {
    if (value < 0 || value >= limit) Raise(kErrSubscript);
    return static_cast<std::size_t>(value);
  }

  std::array<std::array<std::int32_t, kEntries>, 4> cells_{};
};

// Every cell becomes 0.
void ClearPaletteTable(PaletteTable& table);

// Fills all four rows of all 256 entries from the working bitmap's colour table; the reserved bytes are
// ignored. Raises as ReadWorkingColorTable.
void LoadPaletteTable(PaletteTable& table, const std::string& workBmpPath);

// Writes rows 0-2 of all 256 entries into the working bitmap's colour table as blue, green, red, 0x20.
// Only bytes 54-1077 change. Raises as WriteWorkingColorTable.
void StorePaletteTable(const PaletteTable& table, const std::string& workBmpPath);

// The lowest index whose packed colour equals `packed`, or none.
std::optional<int> FindPaletteIndex(const PaletteTable& table, std::int32_t packed);
// The same, reading the table afresh at each index and calling afterMiss after each index that doesn't
// match (the window yields to its event loop there).
std::optional<int> FindPaletteIndex(const PaletteTable& table, std::int32_t packed,
                                    const std::function<void()>& afterMiss);

struct SplitColor {
  std::int32_t red;
  std::int32_t green;
  std::int32_t blue;
  friend bool operator==(const SplitColor&, const SplitColor&) = default;
};

// Red, green and blue of a packed colour (red in the low byte), as UnpackRgb gives them.
SplitColor SplitPackedColor(std::int32_t packed);

}  // namespace vitrello
