// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefiles/transparent_save.h"

#include "base/byte_file.h"
#include "imagefiles/gif_source.h"

namespace vitrello {

namespace {

constexpr std::int32_t kFullPalette = 256;

}  // namespace

void FinishForSave(ImagingComponent& component) {
  if (component.ColorCount() > kFullPalette) component.ReduceColors(kFullPalette, false, true);
  component.FinishImage();
}

void SaveWithTransparency(ImagingComponent& component, const std::string& path, const GifPatchInput& input,
                          std::uint8_t& sourcePacked, ExistingTarget existing) {
  std::uint8_t patchedPacked = sourcePacked;
  // The patched GIF is written as such: the block goes in its place as the file is written.
  auto write = [&](ByteFile& file, std::span<const std::uint8_t> encoded) {
    if (IsGifPath(path)) {
      WritePatchedGif(file, encoded, input, patchedPacked);
    } else {
      file.WriteAt(0, encoded);
    }
  };
  component.IoMode(2);
  component.SaveImage(path, existing, write);
  sourcePacked = patchedPacked;
}

}  // namespace vitrello
