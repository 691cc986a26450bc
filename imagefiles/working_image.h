// The working picture: the colour steps that bring an opened image to a full 256-entry palette, the
// picture as the view hands it over, and the save that makes a chosen index transparent. The window runs
// these steps through its working files and picture view, the batch command in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "imagefiles/gif_transparency.h"
#include "imagefiles/image.h"
#include "imagefiles/imaging_component.h"

namespace vitrello {

// What a point outside the picture reads as: no palette colour is negative.
inline constexpr std::int32_t kPointOutsidePicture = -1;

// Every pixel of a colour that stands at several palette indices takes the lowest of them, the index a
// press on the picture chooses, so that the whole area of that colour keeps one index. A true-colour
// image comes back as it is.
Image WithLowestIndices(Image image);

// The packed colour (red + 256 green + 65536 blue) of pixel (x, y), kPointOutsidePicture outside the picture.
std::int32_t PackedColorAt(const Image& picture, std::int64_t x, std::int64_t y);

// Where an open keeps the working picture between its colour steps, and how each step meets a failure.
class OpenWorkspace {
 public:
  virtual ~OpenWorkspace() = default;

  // Runs one step under the open's "skip and go on" policy: a failing step is skipped, and its error
  // recorded or dropped as the workspace decides.
  virtual void Skip(const std::function<void()>& step) = 0;
  // Arms the "skip and go on" policy again, clearing what it recorded.
  virtual void Arm() = 0;
  // Lets the front end repaint; nothing for one without a screen.
  virtual void Yield() = 0;
  // Writes the component's image as the working bitmap (an 8-bit BMP when it is paletted).
  virtual void SaveWorkingBitmap(ImagingComponent& component) = 0;
  // Reads the working bitmap back as the shown picture.
  virtual void ShowWorkingBitmap() = 0;
  // The shown picture as the view hands it over: WithLowestIndices of what the working bitmap holds.
  virtual Image ShownPicture() const = 0;
  // Writes the component's image as the working GIF, and loads it back into the component.
  virtual void SaveWorkingGif(ImagingComponent& component) = 0;
  virtual void LoadWorkingGif(ImagingComponent& component) = 0;
};

// The colour steps of an open, each under workspace.Skip: an image of more than 256 colours is reduced
// to 256; one of fewer is reduced to 256, shown, and takes the shown picture back through the working
// GIF, so that its 256-entry palette is the one a press on the picture sees. An image of exactly 256
// colours passes untouched.
void BringTo256Colors(ImagingComponent& component, OpenWorkspace& workspace);

// The working bitmap and GIF as bytes in memory, through the same codecs as the component's SaveImage
// and ImageFile; a failing step is skipped without a word. For the batch command.
class MemoryWorkspace : public OpenWorkspace {
 public:
  void Skip(const std::function<void()>& step) override;
  void Arm() override {}
  void Yield() override {}
  void SaveWorkingBitmap(ImagingComponent& component) override;
  void ShowWorkingBitmap() override;
  Image ShownPicture() const override { return WithLowestIndices(shown_); }
  void SaveWorkingGif(ImagingComponent& component) override;
  void LoadWorkingGif(ImagingComponent& component) override;

  // The picture the working bitmap holds, as last shown; the caller may change its palette, as the
  // background buttons rewrite the working bitmap's colour table.
  Image& Shown() { return shown_; }

 private:
  std::vector<std::uint8_t> bitmap_;
  std::vector<std::uint8_t> gif_;
  Image shown_;
};

// Whether Open and Save As treat path as a GIF: its last four characters, in lower case, are ".gif".
bool IsGifPath(std::string_view path);

// The packed fields and pixel aspect ratio bytes of a GIF source's logical screen descriptor (offsets 10
// and 12), which a later patch of a saved file carries over. Raises as ByteFile: 62 for a file of fewer
// than 13 bytes.
struct SourceScreenBytes {
  std::uint8_t packed = 0;
  std::uint8_t aspect = 0;
};
SourceScreenBytes ReadSourceScreenBytes(const std::string& path);

// The picture handed over for a save, reduced to 256 colours when it has more, and finished.
void FinishForSave(ImagingComponent& component);

// What the patch of a saved GIF takes from the open and the selection: the background counts as chosen
// when the caption that names it ("Index = " and the index) is not blank.
GifPatchInput SavedGifPatchInput(std::int16_t imageWidth, std::int16_t imageHeight, std::int16_t transpIndex,
                                 std::uint8_t sourceAspect, std::string_view backgroundCaption);

// Writes the component's image to path in the format of its extension and, for a GIF path, patches the
// written file so that input's index is transparent, all before the file takes path's name: path ends
// as the complete file or stays exactly as it was. Once the save is complete, sourcePacked is adjusted
// as PatchSavedGif does. An existing file at path is handled as `existing` says. Raises as SaveImage and
// PatchSavedGif, naming path.
void SaveWithTransparency(ImagingComponent& component, const std::string& path, const GifPatchInput& input,
                          std::uint8_t& sourcePacked, ExistingTarget existing = ExistingTarget::kReplace);

}  // namespace vitrello
