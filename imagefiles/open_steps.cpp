// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefiles/open_steps.h"

#include <utility>

#include "base/runtime_error.h"
#include "imagefiles/bmp_codec.h"
#include "imagefiles/color_reduction.h"
#include "imagefiles/gif_codec.h"

namespace vitrello {

namespace {

constexpr std::int32_t kFullPalette = 256;

[[noreturn]] void RaiseNoImage(const char* what) {
  Raise(kErrInvalidPicture, std::string("no current image to ") + what);
}

}  // namespace

void BringTo256Colors(ImagingComponent& component, OpenWorkspace& workspace) {
  workspace.Skip([&] {
    if (component.ColorCount() > kFullPalette) component.ReduceColors(kFullPalette, false, true);
  });

  workspace.Arm();
  bool fewColors = false;
  workspace.Skip([&] { fewColors = component.ColorCount() < kFullPalette; });
  if (!fewColors) return;
  workspace.Skip([&] { component.ReduceColors(kFullPalette, false, true); });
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

void MemoryWorkspace::Skip(const std::function<void()>& step) {
  try {
    step();
  } catch (...) {
    (void)CurrentError();  // what the window records and then never reads
  }
}

void MemoryWorkspace::SaveWorkingBitmap(ImagingComponent& component) {
  if (component.Current().Empty()) RaiseNoImage("save");
  bitmap_ = EncodeBmp(component.Current());
}

void MemoryWorkspace::ShowWorkingBitmap() {
  Image shown = DecodeBmp(bitmap_);
  shown_ = std::move(shown);
  bitmap_ = {};
}

void MemoryWorkspace::SaveWorkingGif(ImagingComponent& component) {
  const Image& image = component.Current();
  if (image.Empty()) RaiseNoImage("save");
  // GIF holds only paletted images: SaveImage writes a true-colour one reduced to 256 colours.
  gif_ = image.IsPaletted() ? EncodeGif(image) : EncodeGif(ReduceToPalette(image, kFullPalette, false));
}

void MemoryWorkspace::LoadWorkingGif(ImagingComponent& component) {
  if (gif_.empty()) {
    Raise(kErrInvalidPicture, "no working GIF was written");
  }
  component.ImagePicture(DecodeGif(gif_));
  gif_ = {};
}

}  // namespace vitrello
