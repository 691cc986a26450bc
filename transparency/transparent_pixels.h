// SPDX-License-Identifier: GPL-3.0-or-later
// A paletted picture written so that exactly the chosen pixels use the transparent index: the chosen
// ones take it, and the others of its colour move to a spare entry of the same colour, freed by merging
// the picture's two nearest colours when all 256 entries are in use.
#pragma once

#include <optional>

#include "picture/image.h"
#include "transparency/similar_colors.h"

namespace vitrello {

// Two palette entries made one: the pixels of `freed` took the index `kept`, and `freed` is spare.
struct MergedColors {
  int kept = 0;
  int freed = 0;
};

// Whether some entry of a paletted picture is spare: a palette of fewer than 256 entries, an entry no
// pixel uses, or a colour that stands at two entries.
bool HasSpareEntry(const Image& picture);

// When a paletted picture uses all 256 entries with 256 different colours, merges its two nearest
// colours (Euclidean in RGB, `keep` never among them): the pixels of the less used take the other's
// index, and the freed entry takes that colour too. None, and nothing changes, when an entry is
// already spare or the picture is not paletted.
std::optional<MergedColors> FreeOneEntry(Image& picture, std::optional<int> keep = std::nullopt);

// The pixels the GIF save makes transparent in `picture` (a paletted picture as the view shows it) when
// transparentIndex is the transparent index: with exact choices, the pixels that the save's hand-over
// gives that index (those of its colour, when it is the lowest index of that colour); otherwise
// TransparentPixels from the pressed pixel. For the preview and the save alike.
PixelMask PixelsSavedTransparent(const Image& picture, int transparentIndex, PixelPoint pressed,
                                 const SimilarColors& choices);

// Writes the mask into a paletted picture: masked pixels take transparentIndex (0-255); unmasked pixels
// that use it move to another entry of its colour (one that repeats it, else a spare one, which takes
// its colour, else one freed by FreeOneEntry), so that they keep their colour and stay opaque. Returns
// the merge, when one was needed. Raises 5 for a picture that is not paletted, a mask of another size
// or an index outside 0-255.
std::optional<MergedColors> WriteTransparentPixels(Image& picture, const PixelMask& mask, int transparentIndex);

}  // namespace vitrello
