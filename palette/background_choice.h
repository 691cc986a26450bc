// SPDX-License-Identifier: GPL-3.0-or-later
// The choice of the background colour by a press on the picture, and the palette changes of the four
// background buttons; shared by the window's handlers and the batch command.
#pragma once

#include <cstdint>
#include <optional>

#include "palette/palette_table.h"
#include "picture/image.h"
#include "reduction/picture_colors.h"

namespace vitrello {

// What a press finds: colour 0 at the pressed pixel and colour 1 beside it (NeighbourColor), as packed
// colours (kPointOutsidePicture outside the picture), each with the lowest palette index of that colour.
struct BackgroundPick {
  std::int32_t color0 = kPointOutsidePicture;
  std::int32_t color1 = kPointOutsidePicture;
  std::optional<int> index0;  // none: colour 0 has no palette entry
  std::optional<int> index1;  // none: the colours are equal (colour 1 is not looked up) or it has no entry
};

// Whether a press found two colours: the packed colours differ (their indices are not compared).
bool IsTwoColorBackground(std::int32_t color0, std::int32_t color1);

// Colour 1 of a press, from the colours of the pixels to the right and to the left of the pressed one:
// the right one; on the picture's last column, where that lies outside the picture, the left one; in a
// picture one pixel wide, where both lie outside it, colour 0 itself. A press outside the picture keeps
// the right one (outside too).
std::int32_t NeighbourColor(std::int32_t color0, std::int32_t right, std::int32_t left);

// Looks colour 0 up, and colour 1 when it differs, in the table.
BackgroundPick PickBackground(const PaletteTable& table, std::int32_t color0, std::int32_t color1);

// The background buttons, by their index.
enum BackgroundButton : int { kWhiteButton = 0, kNeighbourButton = 1, kGreyButton = 2, kBlackButton = 3 };

// The component value and packed colour that White, Grey and Black give; any other index gives black.
struct FlatColor {
  std::int32_t component;
  std::int32_t packed;
};
FlatColor FlatColorOf(int button);

// White, Grey or Black: every entry that holds the colour of a given entry (the entry itself and any
// other index of that colour) gets the component value in rows 0-2 and the packed colour in row 3, so
// that the change reaches every pixel of the pressed colours. Raises 9 for an entry outside 0-255.
void FlattenEntries(PaletteTable& table, FlatColor flat, std::optional<int> entry0, std::optional<int> entry1);

// The neighbour colour: every entry that holds the colour of entry0 takes colour 1's red, green, blue and
// packed colour; colour 1's own entries keep their values. Raises 9 for an entry outside 0-255.
void TakeNeighbourColor(PaletteTable& table, int entry0, SplitColor color1, std::int32_t packed1);

// The palette change `button` makes after the press that found `pick`, as the window makes it from the
// detail panel that press filled. Raises 13 for the neighbour colour when colour 0 has a palette entry
// and colour 1 has none; the table then stays as it was.
void ApplyBackgroundButton(PaletteTable& table, int button, const BackgroundPick& pick);

// The working bitmap's colour table held in its picture: rows 0-2 of the 256 entries become the
// picture's palette (as bytes, as StorePaletteTable writes them), and the table is filled back from it
// as LoadPaletteTable fills it. Both raise 481 for a picture without a 256-entry palette.
void StorePaletteTable(const PaletteTable& table, Image& picture);
void LoadPaletteTable(PaletteTable& table, const Image& picture);

}  // namespace vitrello
