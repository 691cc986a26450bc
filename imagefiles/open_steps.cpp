// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefiles/open_steps.h"

#include <optional>
#include <utility>

#include "base/byte_file.h"
#include "base/conversions.h"
#include "base/runtime_error.h"
#include "codecs/bmp_codec.h"
#include "codecs/gif_codec.h"
#include "palette/background_choice.h"
#include "reduction/color_reduction.h"

namespace vitrello {

namespace {

constexpr std::size_t kFullPalette = 256;
constexpr std::uint64_t kMaxWorkingBitmapBytes = std::uint64_t{1} << 30;

// Whether the pixels are as many as the size says, as the codecs require before they write.
bool HasItsPixels(const Image& image) {
  const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  return image.width > 0 && image.height > 0 && image.pixels.size() == count * (image.IsPaletted() ? 1 : 3);
}

[[noreturn]] void RaiseNoImage(const char* what) {
  Raise(kErrInvalidPicture, std::string("no current image to ") + what);
}

}  // namespace

void BringTo256Colors(ImagingComponent& component, OpenWorkspace& workspace) {
  workspace.Skip([&] {
    if (component.ColorCount() > static_cast<std::int32_t>(kFullPalette)) component.ReduceColors(static_cast<std::int16_t>(kFullPalette), false, true);
  });

  workspace.Arm();
  bool fewColors = false;
  workspace.Skip([&] { fewColors = component.ColorCount() < static_cast<std::int32_t>(kFullPalette); });
  if (!fewColors) return;
  workspace.Skip([&] { component.ReduceColors(static_cast<std::int16_t>(kFullPalette), false, true); });
  workspace.Skip([&] { workspace.Yield(); });
  workspace.Skip([&] { workspace.SaveWorkingBitmap(component); });
  workspace.Skip([&] { workspace.ShowWorkingBitmap(); });
  workspace.Skip([&] { component.ImagePicture(workspace.ViewImage()); });
  workspace.Skip([&] { workspace.SaveWorkingGif(component); });
  workspace.Skip([&] { workspace.Yield(); });
  workspace.Skip([&] { workspace.LoadWorkingGif(component); });
  workspace.Skip([&] { component.Refresh(); });
}

std::optional<MergedColors> KeepOneEntryFree(ImagingComponent& component) {
  if (!component.Current().IsPaletted() || HasSpareEntry(component.Current())) return std::nullopt;
  Image picture = component.Current();
  std::optional<MergedColors> merged = FreeOneEntry(picture);
  if (merged) component.ImagePicture(std::move(picture));
  return merged;
}

void OpenForPress(ImagingComponent& component, const std::string& path, OpenWorkspace& workspace,
                  bool keepEntryFree) {
  OpenedAnimation animation{component.TakeAnimation(), {}, component.PixelWidth(), component.PixelHeight()};
  workspace.KeepAnimation({});
  BringTo256Colors(component, workspace);

  workspace.Arm();
  animation.firstColors = component.Current().palette;
  const std::optional<MergedColors> merged = keepEntryFree ? KeepOneEntryFree(component) : std::nullopt;
  const std::int16_t height = ToInt16(component.PixelHeight());
  const std::int16_t width = ToInt16(component.PixelWidth());
  workspace.KeepPixelSize(height, width);
  workspace.SaveWorkingBitmap(component);
  workspace.Yield();
  workspace.ShowWorkingBitmap();
  workspace.KeepAnimation(std::move(animation));
  workspace.Yield();
  workspace.FillPaletteTable();
  workspace.ReadyForPress(merged);
  if (IsGifPath(path)) workspace.KeepSourceScreenBytes(ReadSourceScreenBytes(path));
}

// The window records a skipped step's error and arms its next policy before anything reads it; here
// there is no record to keep.
void MemoryWorkspace::Skip(const std::function<void()>& step) {
  try {
    step();
  } catch (...) {
  }
}

void MemoryWorkspace::SaveWorkingBitmap(ImagingComponent& component) {
  const Image& image = component.Current();
  if (image.Empty()) RaiseNoImage("save");
  bitmap_ = WorkingBitmapPicture(image);
}

void MemoryWorkspace::ShowWorkingBitmap() {
  if (!bitmap_) DecodeBmp({});  // raises as reading a working bitmap that was never written
  opened_.shown = std::move(*bitmap_);
  bitmap_.reset();
}

void MemoryWorkspace::SaveWorkingGif(ImagingComponent& component) {
  const Image& image = component.Current();
  if (image.Empty()) RaiseNoImage("save");
  gif_ = WorkingGifPicture(image);
}

void MemoryWorkspace::LoadWorkingGif(ImagingComponent& component) {
  if (!gif_) {
    Raise(kErrInvalidPicture, "no working GIF was written");
  }
  component.ImagePicture(std::move(*gif_));
  gif_.reset();
}

void MemoryWorkspace::KeepPixelSize(std::int16_t height, std::int16_t width) {
  opened_.height = height;
  opened_.width = width;
}

void MemoryWorkspace::FillPaletteTable() {
  ClearPaletteTable(opened_.table);
  LoadPaletteTable(opened_.table, opened_.shown);
}

Image ReadWorkingBitmap(const std::string& path) {
  return DecodeBmp(ReadWholeFile(path, kMaxWorkingBitmapBytes));
}

Image WorkingBitmapPicture(const Image& image) {
  // An 8-bit file holds a full table and the indices as they are, a 24-bit file the pixels as they are.
  const bool fullTable = image.palette.size() == kFullPalette;
  if ((fullTable || !image.IsPaletted()) && HasItsPixels(image)) return image;
  return DecodeBmp(EncodeBmp(image));
}

Image WorkingGifPicture(const Image& image) {
  // The file's table has 256 entries, those past the palette black; the indices stay as they are.
  if (image.IsPaletted() && image.palette.size() <= kFullPalette && HasItsPixels(image) &&
      image.width <= kMaxImageSide && image.height <= kMaxImageSide) {
    Image read = image;
    read.palette.resize(kFullPalette, Rgb{});
    return read;
  }
  // GIF holds only paletted images: SaveImage writes a true-colour one reduced to 256 colours.
  return DecodeGif(image.IsPaletted() ? EncodeGif(image) : EncodeGif(ReduceToPalette(image, kFullPalette, false)));
}

}  // namespace vitrello
