// SPDX-License-Identifier: GPL-3.0-or-later
// The save of Save As and the batch: the picture finished for a save, then written in the format of
// its path and, for a GIF, patched so that the chosen index is transparent, whole or not at all.
#pragma once

#include <cstdint>
#include <string>

#include "base/atomic_file.h"
#include "imagefiles/gif_transparency.h"
#include "imagefiles/imaging_component.h"

namespace vitrello {

// The picture handed over for a save, reduced to 256 colours when it has more, and finished.
void FinishForSave(ImagingComponent& component);

// Writes the component's image to path in the format of its extension and, for a GIF path, patches the
// written file so that input's index is transparent, all before the file takes path's name: path ends
// as the complete file or stays exactly as it was. Once the save is complete, sourcePacked is adjusted
// as PatchSavedGif does. An existing file at path is handled as `existing` says. Raises as SaveImage and
// PatchSavedGif, naming path.
void SaveWithTransparency(ImagingComponent& component, const std::string& path, const GifPatchInput& input,
                          std::uint8_t& sourcePacked, ExistingTarget existing = ExistingTarget::kReplace);

}  // namespace vitrello
