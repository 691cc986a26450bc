// SPDX-License-Identifier: GPL-3.0-or-later
// Smooth edges: a picture's background taken out as alpha, so that its anti-aliased edge blends into any
// page colour. Background pixels become fully transparent, the picture away from the background stays
// fully opaque, and each pixel on the edge between them that is a blend of the background colour and a
// nearby colour of the picture takes that colour, with the blend's share of it as its alpha.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/image.h"
#include "transparency/similar_colors.h"

namespace vitrello {

// A true-colour picture with one alpha per pixel (0 transparent, 255 opaque), as a 32-bit RGBA PNG holds it.
struct AlphaPicture {
  Image colors;
  std::vector<std::uint8_t> alpha;
};

// How deep the edge is: the pixels within this many pixels (across, along or diagonally) of the background.
inline constexpr int kEdgeDepth = 3;
// How far (in pixels, across, along or diagonally) an edge pixel looks for the colour it is a blend of:
// past the edge's depth, so that the picture away from the edge is in reach.
inline constexpr int kEdgeReach = kEdgeDepth + 1;

// The picture (paletted or true colour) with its background, the pixels of `background`, taken out:
// - a background pixel gets alpha 0 (and the background colour);
// - an edge pixel (not background, within kEdgeDepth of a background pixel) whose colour p lies, within a
//   small distance, on the line from the background colour B towards the colour q of a pixel within
//   kEdgeReach, short of q, is taken as p = a q + (1 - a) B: it gets q and alpha a (rounded to 1/255).
//   The nearest such pixel away from the edge gives q; without one, the edge pixel of that kind whose
//   colour lies farthest from B;
// - every other pixel keeps its colour with alpha 255.
// Linear in the pixels. Raises 5 for a mask of another size or pixels that don't match the size.
AlphaPicture SmoothEdges(const Image& picture, const PixelMask& background, Rgb backgroundColor);

}  // namespace vitrello
