// SPDX-License-Identifier: GPL-3.0-or-later
// The save of Save As and the batch: the picture finished for a save, then written in the format of
// its path, whole or not at all: a GIF patched so that the chosen index is transparent, a PNG or a
// lossless WebP with that index transparent or with smooth edges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/atomic_file.h"
#include "imagefiles/animated_save.h"
#include "imagefiles/imaging_component.h"
#include "transparency/gif_transparency.h"
#include "transparency/similar_colors.h"
#include "transparency/transparent_pixels.h"

namespace vitrello {

// The picture handed over for a save, reduced to 256 colours when it has more, and finished.
void FinishForSave(ImagingComponent& component);

// The background a GIF save makes transparent beyond the pixels of the transparent index: the Similar
// Colors choices and the pressed pixel they start from. With the exact choices nothing is rewritten.
struct SimilarBackground {
  SimilarColors choices;
  // None: the background is the transparent index's colour, and a connected fill starts from the
  // picture's edge (TransparentPixelsOfColor).
  std::optional<PixelPoint> pressed;
};

// How a save to a PNG or WebP path writes the chosen background; a WebP has the pixels the PNG has.
enum class PngEdges {
  kOneIndex,  // an 8-bit palette PNG whose tRNS chunk makes the transparent index alone fully transparent
  kSmooth,    // a 32-bit RGBA PNG whose edge pixels blend into any page colour (SmoothEdges)
};

// Whether a save to path writes PNG: its last extension is ".png" in any letter case.
bool IsPngPath(std::string_view path);
// Whether a save to path writes WebP: its last extension is ".webp" in any letter case.
bool IsWebpPath(std::string_view path);

// Whether a save to path writes every frame of an opened animation: a GIF path, and frames kept.
bool SavesEveryFrame(std::string_view path, const OpenedAnimation& opened);

// Writes the component's image to path in the format of its extension, all before the file takes path's
// name: path ends as the complete file or stays exactly as it was. An existing file at path is handled
// as `existing` says. With a chosen background (input.backgroundChosen and an index of the palette):
// - a GIF path's file is patched so that input's index is transparent; once the save is complete,
//   sourcePacked is adjusted as PatchSavedGif does;
// - a PNG path gets, with kOneIndex, a palette PNG whose tRNS chunk makes that index alone fully
//   transparent; with kSmooth, an RGBA PNG made by SmoothEdges from the pixels the GIF would make
//   transparent, on the colour of that index; a WebP path a lossless WebP of the same pixels;
// - for a GIF, or a PNG or WebP with kOneIndex, and other than exact choices, the component's image is
//   first rewritten by WriteTransparentPixels, so that the pixels PixelsSavedTransparent (or
//   TransparentPixelsOfColor) gives use the transparent index and no other pixel does. With kSmooth the
//   component's image becomes the RGBA PNG's colours.
// Without one, a GIF's patch marks no index, and a PNG or WebP is fully opaque (with kSmooth of alpha
// 255). With `opened` an animation whose frames were kept, a GIF path gets them all (WriteAnimatedGif), the
// component's image being the first; any other path gets the component's image alone. Raises as
// SaveImage and PatchSavedGif, naming path. Returns the merge of two colours that the rewrite needed to
// keep the other pixels of the transparent colour opaque, if any.
std::optional<MergedColors> SaveWithTransparency(ImagingComponent& component, const std::string& path,
                                                 const GifPatchInput& input, std::uint8_t& sourcePacked,
                                                 ExistingTarget existing = ExistingTarget::kReplace,
                                                 const SimilarBackground& similar = {},
                                                 PngEdges edges = PngEdges::kOneIndex,
                                                 const OpenedAnimation& opened = {});

}  // namespace vitrello
