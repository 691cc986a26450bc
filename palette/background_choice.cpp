// SPDX-License-Identifier: GPL-3.0-or-later
// The background pick and the background buttons' palette changes.
#include "palette/background_choice.h"

#include <array>
#include <initializer_list>
#include <string>

#include "base/runtime_error.h"

namespace vitrello {

namespace {

void CheckWorkingPicture(const Image& picture) {
  // StorePaletteTable and LoadPaletteTable index the palette from 0 to 255 without a bounds check,
  // so this must pass before the first access. A picture with no palette at all fails here too,
  // reported with 0 entries.
  if (picture.palette.size() != static_cast<std::size_t>(PaletteTable::kEntries)) {
    Raise(kErrInvalidPicture, "the working picture is not an 8-bit picture with 256 colours (it has " +
                                  std::to_string(picture.palette.size()) + " palette entries)");
  }
}

// The entries whose packed colour is that of one of the given entries, chosen before any of them
// changes: a colour may stand at several indices, and the pixels of that colour use any of them.
using EntrySet = std::array<bool, PaletteTable::kEntries>;
// Matching uses the packed row alone. If entries 3 and 7 both hold 255, naming either one marks
// both. Empty arguments add nothing, so with no entry given the set stays empty and the callers
// change nothing.
EntrySet EntriesOfTheColorsOf(const PaletteTable& table, std::initializer_list<std::optional<int>> entries) {
  EntrySet chosen{};
  for (std::optional<int> entry : entries) {
    if (!entry) continue;
    // An entry outside 0-255 raises at this read, while the callers have not yet written a cell,
    // so the table stays whole.
    const std::int32_t packed = table(PaletteTable::kPacked, *entry);
    for (int i = 0; i < PaletteTable::kEntries; ++i) {
      if (table(PaletteTable::kPacked, i) == packed) chosen[static_cast<std::size_t>(i)] = true;
    }
  }
  return chosen;
}

}  // namespace

bool IsTwoColorBackground(std::int32_t color0, std::int32_t color1) { return color0 != color1; }

std::int32_t NeighbourColor(std::int32_t color0, std::int32_t right, std::int32_t left) {
  // With color0 = 5 and left = 9, right = 7 gives 7 and right = -1 gives 9. If left is -1 as well,
  // the result is 5, which IsTwoColorBackground then reports as a single colour.
  if (right != kPointOutsidePicture || color0 == kPointOutsidePicture) return right;
  return left != kPointOutsidePicture ? left : color0;
}

BackgroundPick PickBackground(const PaletteTable& table, std::int32_t color0, std::int32_t color1) {
  BackgroundPick pick;
  pick.color0 = color0;
  pick.color1 = color1;
  pick.index0 = FindPaletteIndex(table, color0);
  // For equal colours index1 stays empty, and flattening loses nothing by it, because index0
  // already stands for every entry of that colour.
  if (IsTwoColorBackground(color0, color1)) pick.index1 = FindPaletteIndex(table, color1);
  return pick;
}

FlatColor FlatColorOf(int button) {
  switch (button) {
    // The packed value repeats the component in all three bytes: 255 + 256 * 255 + 65536 * 255 =
    // 16777215, and likewise 192 * 65793 = 12632256 for grey.
    case kWhiteButton: return {255, 16777215};
    case kGreyButton: return {192, 12632256};
    default: return {0, 0};
  }
}

void FlattenEntries(PaletteTable& table, FlatColor flat, std::optional<int> entry0, std::optional<int> entry1) {
  const EntrySet chosen = EntriesOfTheColorsOf(table, {entry0, entry1});
  for (int i = 0; i < PaletteTable::kEntries; ++i) {
    if (!chosen[static_cast<std::size_t>(i)]) continue;
    for (int row : {PaletteTable::kRed, PaletteTable::kGreen, PaletteTable::kBlue}) table(row, i) = flat.component;
    // The packed row has to change together with the components, since FindPaletteIndex compares
    // only that row and would otherwise still find the old colour here.
    table(PaletteTable::kPacked, i) = flat.packed;
  }
}

// Afterwards both colours share one packed value, so a lookup may give a different index than
// before. With colour 0 at entry 2 and colour 1 at entry 9, looking up colour 1 now returns 2.
void TakeNeighbourColor(PaletteTable& table, int entry0, SplitColor color1, std::int32_t packed1) {
  const EntrySet chosen = EntriesOfTheColorsOf(table, {entry0});
  for (int i = 0; i < PaletteTable::kEntries; ++i) {
    if (!chosen[static_cast<std::size_t>(i)]) continue;
    table(PaletteTable::kRed, i) = color1.red;
    table(PaletteTable::kGreen, i) = color1.green;
    table(PaletteTable::kBlue, i) = color1.blue;
    // packed1 is stored as given, not computed from color1, so the caller must pass two forms of
    // the same colour.
    table(PaletteTable::kPacked, i) = packed1;
  }
}

void ApplyBackgroundButton(PaletteTable& table, int button, const BackgroundPick& pick) {
  if (button != kNeighbourButton) {
    FlattenEntries(table, FlatColorOf(button), pick.index0, pick.index1);
    return;
  }
  // This test comes before the one on index1: when colour 0 has no entry there is nothing to
  // recolour, and a missing colour 1 is then no error.
  if (!pick.index0) return;
  if (!pick.index1) {
    Raise(kErrTypeMismatch, "colour 1 has no palette entry, so there is no neighbour colour to take");
  }
  TakeNeighbourColor(table, *pick.index0, SplitPackedColor(pick.color1), pick.color1);
}

void StorePaletteTable(const PaletteTable& table, Image& picture) {
  CheckWorkingPicture(picture);
  for (int i = 0; i < PaletteTable::kEntries; ++i) {
    // The casts keep the low 8 bits, so a cell of 256 is stored as 0. The packed row is not
    // stored.
    picture.palette[static_cast<std::size_t>(i)] = Rgb{static_cast<std::uint8_t>(table(PaletteTable::kRed, i)),
                                                        static_cast<std::uint8_t>(table(PaletteTable::kGreen, i)),
                                                        static_cast<std::uint8_t>(table(PaletteTable::kBlue, i))};
  }
}

void LoadPaletteTable(PaletteTable& table, const Image& picture) {
  CheckWorkingPicture(picture);
  for (int i = 0; i < PaletteTable::kEntries; ++i) {
    const Rgb& color = picture.palette[static_cast<std::size_t>(i)];
    table(PaletteTable::kRed, i) = color.red;
    table(PaletteTable::kGreen, i) = color.green;
    table(PaletteTable::kBlue, i) = color.blue;
    // Computing the packed value from the palette keeps row 3 in step with rows 0-2, whatever the
    // table held before.
    table(PaletteTable::kPacked, i) = PackRgb(color);
  }
}

}  // namespace vitrello
