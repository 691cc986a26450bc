// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefiles/transparent_save.h"

#include <utility>

#include "base/byte_file.h"
#include "codecs/image_format.h"
#include "transparency/gif_source.h"
#include "transparency/smooth_edges.h"

namespace vitrello {

namespace {

// Picks how a save is written and hands the encoder its pixels. SaveWithTransparency takes one of
// four routes: smooth-edged RGBA, animated GIF, indexed PNG or WebP, or plain encoded bytes with
// the GIF patch. Except on the smooth route, a background other than exact is first written into
// the picture as the transparent index. That rewrite and the smooth route replace the component's
// own image, so the component then holds the saved picture and not the one handed over.
constexpr std::int32_t kFullPalette = 256;

// Whether the component's image has an entry at the transparent index.
bool HasTransparentEntry(const ImagingComponent& component, std::int16_t transpIndex) {
  const Image& current = component.Current();
  // Callers cast the index to an unsigned type and look up the palette only after this check. With
  // 16 entries, 0 to 15 pass, while 16 and any negative index fail.
  return current.IsPaletted() && transpIndex >= 0 && transpIndex < static_cast<int>(current.palette.size());
}

// The pixels a save makes transparent for other than exact choices.
PixelMask SimilarPixels(const Image& picture, std::int16_t transpIndex, const SimilarBackground& similar) {
  // Needs HasTransparentEntry to hold first, because the branch without a pressed pixel reads the
  // palette unchecked.
  return similar.pressed
             ? PixelsSavedTransparent(picture, transpIndex, *similar.pressed, similar.choices)
             : TransparentPixelsOfColor(picture, picture.palette[static_cast<std::size_t>(transpIndex)], similar.choices);
}

// The component's image rewritten so that the similar background alone uses the transparent index; mask
// becomes its pixels.
std::optional<MergedColors> WithSimilarBackground(ImagingComponent& component, std::int16_t transpIndex,
                                                  const SimilarBackground& similar, PixelMask& mask) {
  // On this return both the component's image and the mask stay as they were.
  if (!HasTransparentEntry(component, transpIndex)) return std::nullopt;
  Image picture = component.Current();
  // The mask is taken before WriteTransparentPixels changes the copy, so it is found on the
  // picture as the user chose it.
  mask = SimilarPixels(picture, transpIndex, similar);
  std::optional<MergedColors> merged = WriteTransparentPixels(picture, mask, transpIndex);
  component.ImagePicture(std::move(picture));
  return merged;
}

// The component's image as an RGBA PNG with smooth edges around the pixels the GIF would make transparent.
void SaveSmoothEdges(ImagingComponent& component, const std::string& path, const GifPatchInput& input,
                     ExistingTarget existing, const SimilarBackground& similar) {
  const Image& current = component.Current();
  const std::size_t count = static_cast<std::size_t>(current.width) * static_cast<std::size_t>(current.height);
  // An all-zero mask means no background pixel, and it stays so when none was chosen or the index
  // has no entry.
  PixelMask background(count, 0);
  Rgb backgroundColor;
  if (input.backgroundChosen && HasTransparentEntry(component, input.transpIndex)) {
    const auto index = static_cast<std::uint8_t>(input.transpIndex);
    backgroundColor = current.palette[index];
    if (similar.choices.IsExact()) {
      // Exact choices compare indices, not colours: if entries 3 and 7 are both white and 7 is
      // transparent, pixels of entry 3 stay opaque.
      for (std::size_t at = 0; at < count; ++at) background[at] = current.pixels[at] == index ? 1 : 0;
    } else {
      background = SimilarPixels(current, input.transpIndex, similar);
    }
  }
  // Must run before ImagePicture, since current refers to the component's image, which that call
  // replaces.
  AlphaPicture smooth = SmoothEdges(current, background, backgroundColor);
  component.ImagePicture(std::move(smooth.colors));
  component.SaveImage(path, existing, PngTransparency{std::nullopt, std::move(smooth.alpha)});
}

}  // namespace

bool IsPngPath(std::string_view path) { return FormatOfExtension(path) == ImageFormat::kPng; }

bool IsWebpPath(std::string_view path) { return FormatOfExtension(path) == ImageFormat::kWebp; }

void FinishForSave(ImagingComponent& component) {
  // Exactly 256 colours pass unreduced; 257 do not.
  if (component.ColorCount() > kFullPalette) component.ReduceColors(kFullPalette, false, true);
  component.FinishImage();
}

bool SavesEveryFrame(std::string_view path, const OpenedAnimation& opened) {
  return IsGifPath(path) && opened.animation.KeepsFrames();
}

std::optional<MergedColors> SaveWithTransparency(ImagingComponent& component, const std::string& path,
                                                 const GifPatchInput& input, std::uint8_t& sourcePacked,
                                                 ExistingTarget existing, const SimilarBackground& similar,
                                                 PngEdges edges, const OpenedAnimation& opened) {
  component.IoMode(2);
  const bool withAlpha = IsPngPath(path) || IsWebpPath(path);
  // A GIF path ignores the edges choice and goes on below.
  if (withAlpha && edges == PngEdges::kSmooth) {
    SaveSmoothEdges(component, path, input, existing, similar);
    return std::nullopt;
  }
  // The kept frames fit only a picture of the opened size. An animation opened at 320 by 240 and
  // now 160 by 120 is saved as a single picture.
  const bool animated = SavesEveryFrame(path, opened) && component.Current().width == opened.width &&
                        component.Current().height == opened.height;
  // Copied before the rewrite below can replace the image, so the animated save still gets the
  // palette as handed over.
  const std::vector<Rgb> handedColors = animated ? component.Current().palette : std::vector<Rgb>{};
  std::optional<MergedColors> merged;
  PixelMask firstMask;
  const bool transparent = IsGifPath(path) || withAlpha;
  if (transparent && input.backgroundChosen && !similar.choices.IsExact()) {
    merged = WithSimilarBackground(component, input.transpIndex, similar, firstMask);
  }
  if (animated) {
    const std::int16_t index = input.backgroundChosen ? input.transpIndex : kNoTranspIndex;
    const FirstFrameSaved first{component.Current(), handedColors,           index,
                                similar.choices,     similar.pressed.has_value(), std::move(firstMask)};
    WriteAnimatedGif(path, first, opened, input, sourcePacked, existing);
    return merged;
  }
  if (withAlpha) {
    // Stays empty without a chosen background or a matching palette entry, and the file is then
    // fully opaque.
    std::optional<std::uint8_t> index;
    if (input.backgroundChosen && HasTransparentEntry(component, input.transpIndex)) {
      index = static_cast<std::uint8_t>(input.transpIndex);
    }
    component.SaveImage(path, existing, PngTransparency{index, {}});
    return merged;
  }
  // The patch works on a copy, so a save that raises leaves the caller's sourcePacked unchanged.
  std::uint8_t patchedPacked = sourcePacked;
  // The patched GIF is written as such: the block goes in its place as the file is written.
  auto write = [&](ByteFile& file, std::span<const std::uint8_t> encoded) {
    if (IsGifPath(path)) {
      WritePatchedGif(file, encoded, input, patchedPacked);
    } else {
      file.WriteAt(0, encoded);
    }
  };
  component.SaveImage(path, existing, ImagingComponent::EncodedWrite(write));
  sourcePacked = patchedPacked;
  return merged;
}

}  // namespace vitrello
