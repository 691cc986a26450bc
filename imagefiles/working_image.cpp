// The working picture's colour steps, its hand-over for a save, and the save with the GIF patch.
#include "imagefiles/working_image.h"

#include <array>
#include <cctype>
#include <utility>

#include "base/byte_file.h"
#include "base/conversions.h"
#include "base/runtime_error.h"
#include "imagefiles/bmp_codec.h"
#include "imagefiles/color_reduction.h"
#include "imagefiles/gif_codec.h"

namespace vitrello {

namespace {

// Brings the working picture to at most 256 colours and saves it with the GIF patch.
// BringTo256Colors drives a workspace through a fixed series of steps; MemoryWorkspace keeps the
// intermediate files in memory, passing the picture through a BMP in bitmap_ to shown_ and then
// through a GIF in gif_. Each buffer is filled by one step and emptied by the step that reads it,
// so the order of the steps matters.
constexpr std::int32_t kFullPalette = 256;

[[noreturn]] void RaiseNoImage(const char* what) {
  Raise(kErrInvalidPicture, std::string("no current image to ") + what);
}

}  // namespace

// Repoints pixels of duplicate colours to the first entry of that colour; the palette keeps its
// length and order. With red, blue, red the table is 0, 1, 0, so a pixel of 2 becomes 0.
Image WithLowestIndices(Image image) {
  if (!image.IsPaletted()) return image;
  // One slot for each byte value, so a pixel can be looked up without a range check.
  std::array<std::uint8_t, 256> lowest{};
  bool anyHigher = false;
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    lowest[i] = static_cast<std::uint8_t>(i);
    for (std::size_t j = 0; j < i; ++j) {
      if (image.palette[j] == image.palette[i]) {
        lowest[i] = static_cast<std::uint8_t>(j);
        anyHigher = true;
        break;
      }
    }
  }
  // Without duplicates the table maps each entry to itself, so the pass over the pixels is left
  // out.
  if (!anyHigher) return image;
  std::uint8_t* index = image.pixels.data();
  for (std::uint8_t* end = index + image.pixels.size(); index != end; ++index) *index = lowest[*index];
  return image;
}

std::int32_t PackedColorAt(const Image& picture, std::int64_t x, std::int64_t y) {
  // Must come before the casts below, which would turn a negative coordinate into a huge offset.
  if (picture.Empty() || x < 0 || y < 0 || x >= picture.width || y >= picture.height) return kPointOutsidePicture;
  // In a picture 10 wide, x 3 and y 2 give pixel 23, whose true-colour bytes start at 69.
  const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                         static_cast<std::size_t>(x);
  if (!picture.IsPaletted()) {
    const std::uint8_t* rgb = picture.pixels.data() + 3 * at;
    return PackRgb(Rgb{rgb[0], rgb[1], rgb[2]});
  }
  const std::uint8_t index = picture.pixels[at];
  return index < picture.palette.size() ? PackRgb(picture.palette[index]) : 0;  // past the palette: black
}

void BringTo256Colors(ImagingComponent& component, OpenWorkspace& workspace) {
  workspace.Skip([&] {
    if (component.ColorCount() > kFullPalette) component.ReduceColors(kFullPalette, false, true);
  });

  workspace.Arm();
  // If counting raises inside Skip, this stays false and the function returns without the round
  // trip.
  bool fewColors = false;
  workspace.Skip([&] { fewColors = component.ColorCount() < kFullPalette; });
  // A picture of exactly 256 colours stops here; one of 200 goes on through the BMP and the GIF.
  if (!fewColors) return;
  workspace.Skip([&] { component.ReduceColors(kFullPalette, false, true); });
  workspace.Skip([&] { workspace.Yield(); });
  workspace.Skip([&] { workspace.SaveWorkingBitmap(component); });
  workspace.Skip([&] { workspace.ShowWorkingBitmap(); });
  workspace.Skip([&] { component.ImagePicture(workspace.ShownPicture()); });
  workspace.Skip([&] { workspace.SaveWorkingGif(component); });
  workspace.Skip([&] { workspace.Yield(); });
  // In MemoryWorkspace, if no GIF was written, this step raises inside Skip and the component
  // keeps the image it has.
  workspace.Skip([&] { workspace.LoadWorkingGif(component); });
  workspace.Skip([&] { component.Refresh(); });
}

// Whatever the step throws ends here, so the following steps still run and the caller sees a
// failure only in the state left behind.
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
  // Decoded into a local first, so a BMP that fails to decode leaves shown_ and bitmap_ as they
  // were.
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
  // Empty when no save succeeded since the last load, as a load clears the buffer.
  if (gif_.empty()) {
    Raise(kErrInvalidPicture, "no working GIF was written");
  }
  component.ImagePicture(DecodeGif(gif_));
  gif_ = {};
}

bool IsGifPath(std::string_view path) {
  // A path shorter than four characters is compared whole and cannot match; "photo.GIF" gives
  // ".GIF" and does.
  std::string_view tail = path.size() >= 4 ? path.substr(path.size() - 4) : path;
  std::string lower;
  // The cast is needed because std::tolower is undefined for negative values, which a plain char
  // can hold.
  for (char c : tail) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == ".gif";
}

SourceScreenBytes ReadSourceScreenBytes(const std::string& path) {
  ByteFile source(path, ByteFile::Mode::kRead);
  SourceScreenBytes bytes;
  bytes.packed = source.ReadByteAt(kScreenPackedOffset);
  bytes.aspect = source.ReadByteAt(kAspectRatioOffset);
  source.Close();
  return bytes;
}

void FinishForSave(ImagingComponent& component) {
  if (component.ColorCount() > kFullPalette) component.ReduceColors(kFullPalette, false, true);
  component.FinishImage();
}

GifPatchInput SavedGifPatchInput(std::int16_t imageWidth, std::int16_t imageHeight, std::int16_t transpIndex,
                                 std::uint8_t sourceAspect, std::string_view backgroundCaption) {
  GifPatchInput input;
  input.imageWidth = imageWidth;
  input.imageHeight = imageHeight;
  input.transpIndex = transpIndex;
  input.sourceAspect = sourceAspect;
  // A caption of nothing but spaces counts as no chosen background.
  input.backgroundChosen = !TrimSpaces(backgroundCaption).empty();
  return input;
}

void SaveWithTransparency(ImagingComponent& component, const std::string& path, const GifPatchInput& input,
                          std::uint8_t& sourcePacked, ExistingTarget existing) {
  std::uint8_t patchedPacked = sourcePacked;
  auto patch = [&](ByteFile& written) {
    // For any other extension the callback leaves the written file alone.
    if (IsGifPath(path)) PatchSavedGif(written, input, patchedPacked);
  };
  component.IoMode(2);
  component.SaveImage(path, patch, existing);
  // Reached only when SaveImage returns, so a failed save does not change the caller's byte.
  sourcePacked = patchedPacked;
}

}  // namespace vitrello
