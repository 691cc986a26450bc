// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefiles/transparent_save.h"

#include "base/byte_file.h"
#include "imagefiles/gif_source.h"

namespace vitrello {

namespace {

constexpr std::int32_t kFullPalette = 256;

// The component's image rewritten so that the similar background alone uses the transparent index.
std::optional<MergedColors> WithSimilarBackground(ImagingComponent& component, std::int16_t transpIndex,
                                                  const SimilarBackground& similar) {
  const Image& current = component.Current();
  if (!current.IsPaletted() || transpIndex < 0 || transpIndex >= static_cast<int>(current.palette.size())) {
    return std::nullopt;
  }
  Image picture = current;
  const PixelMask mask =
      similar.pressed ? PixelsSavedTransparent(picture, transpIndex, *similar.pressed, similar.choices)
                      : TransparentPixelsOfColor(picture, picture.palette[static_cast<std::size_t>(transpIndex)],
                                                 similar.choices);
  std::optional<MergedColors> merged = WriteTransparentPixels(picture, mask, transpIndex);
  component.ImagePicture(std::move(picture));
  return merged;
}

}  // namespace

void FinishForSave(ImagingComponent& component) {
  if (component.ColorCount() > kFullPalette) component.ReduceColors(kFullPalette, false, true);
  component.FinishImage();
}

std::optional<MergedColors> SaveWithTransparency(ImagingComponent& component, const std::string& path,
                                                 const GifPatchInput& input, std::uint8_t& sourcePacked,
                                                 ExistingTarget existing, const SimilarBackground& similar) {
  std::optional<MergedColors> merged;
  if (IsGifPath(path) && input.backgroundChosen && !similar.choices.IsExact()) {
    merged = WithSimilarBackground(component, input.transpIndex, similar);
  }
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
  return merged;
}

}  // namespace vitrello
