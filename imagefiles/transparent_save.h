// SPDX-License-Identifier: GPL-3.0-or-later
// The save of Save As and the batch: the picture finished for a save, then written in the format of
// its path and, for a GIF, patched so that the chosen index is transparent, whole or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/atomic_file.h"
#include "imagefiles/gif_transparency.h"
#include "imagefiles/imaging_component.h"
#include "imagefiles/similar_colors.h"
#include "imagefiles/transparent_pixels.h"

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

// Writes the component's image to path in the format of its extension and, for a GIF path, patches the
// written file so that input's index is transparent, all before the file takes path's name: path ends
// as the complete file or stays exactly as it was. For a GIF path with a chosen background and other
// than exact choices, the component's image is first rewritten by WriteTransparentPixels, so that the
// pixels PixelsSavedTransparent (or TransparentPixelsOfColor) gives use the transparent index and no
// other pixel does. Once the save is complete, sourcePacked is adjusted as PatchSavedGif does. An
// existing file at path is handled as `existing` says. Raises as SaveImage and PatchSavedGif, naming
// path. Returns the merge of two colours that the rewrite needed to keep the other pixels of the
// transparent colour opaque, if any.
std::optional<MergedColors> SaveWithTransparency(ImagingComponent& component, const std::string& path,
                                                 const GifPatchInput& input, std::uint8_t& sourcePacked,
                                                 ExistingTarget existing = ExistingTarget::kReplace,
                                                 const SimilarBackground& similar = {});

}  // namespace vitrello
