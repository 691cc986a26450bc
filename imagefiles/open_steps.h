// SPDX-License-Identifier: GPL-3.0-or-later
// The open's steps after the load, which the window's Open Image and the batch command share: the image
// brought to a full 256-entry palette through the working bitmap and the working GIF, the working bitmap
// written and shown, the palette table filled from it, and a GIF source's screen descriptor bytes. The
// window runs them through its working files, picture view and working state (OpenWorkspace), the batch
// command in memory (MemoryWorkspace).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imagefiles/animated_save.h"
#include "imagefiles/imaging_component.h"
#include "palette/palette_table.h"
#include "picture/image.h"
#include "reduction/picture_colors.h"
#include "transparency/gif_source.h"
#include "transparency/transparent_pixels.h"

namespace vitrello {

// Where an open keeps the working picture between its steps, how each step meets a failure, and where
// it leaves what it finds for the press and the save.
class OpenWorkspace {
 public:
  virtual ~OpenWorkspace() = default;

  // Runs one step under the open's "skip and go on" policy: a failing step is skipped, and its error
  // recorded or dropped as the workspace decides.
  virtual void Skip(const std::function<void()>& step) = 0;
  // Arms the policy that the steps which follow run under, clearing what was recorded: "skip and go on"
  // again before the round trip of the colour steps, "end at the first failure" after them.
  virtual void Arm() = 0;
  // Lets the front end repaint; nothing for one without a screen.
  virtual void Yield() = 0;
  // Writes the component's image as the working bitmap (an 8-bit BMP when it is paletted).
  virtual void SaveWorkingBitmap(ImagingComponent& component) = 0;
  // Reads the working bitmap back as the shown picture.
  virtual void ShowWorkingBitmap() = 0;
  // The frames of the file the shown picture comes from, for the save; none (frameCount 1) until the
  // open shows its picture.
  virtual void KeepAnimation(OpenedAnimation animation) = 0;
  // The shown picture as the view hands it over: WithLowestIndices of what the working bitmap holds.
  virtual Image ViewImage() const = 0;
  // Writes the component's image as the working GIF, and loads it back into the component.
  virtual void SaveWorkingGif(ImagingComponent& component) = 0;
  virtual void LoadWorkingGif(ImagingComponent& component) = 0;

  // What the open finds, each as soon as it has it, since a later step may still fail: the component's
  // pixel height and width as 16-bit values, which a GIF patch writes into the screen descriptor.
  virtual void KeepPixelSize(std::int16_t height, std::int16_t width) = 0;
  // Clears the palette table and fills it from the working bitmap's colour table.
  virtual void FillPaletteTable() = 0;
  // The front end's own steps once the palette table is filled (the window enables its Options menu,
  // sets the instruction line and hands the palette to the swatches); `merged` as KeepOneEntryFree gave
  // it, none without that choice.
  virtual void ReadyForPress(const std::optional<MergedColors>& merged) = 0;
  // The two screen descriptor bytes of a source whose name ends in ".gif"; for another source the open
  // reads none, and the front end keeps what it had.
  virtual void KeepSourceScreenBytes(SourceScreenBytes bytes) = 0;
};

// The colour steps of an open, each under workspace.Skip: an image of more than 256 colours is reduced
// to 256; one of fewer is reduced to 256, shown, and takes the shown picture back through the working
// GIF, so that its 256-entry palette is the one a press on the picture sees. An image of exactly 256
// colours passes untouched.
void BringTo256Colors(ImagingComponent& component, OpenWorkspace& workspace);

// For the choice that keeps the pressed colour opaque outside the background: after BringTo256Colors, a
// picture that uses all 256 entries with 256 different colours has its two nearest colours merged, so
// that a save can give the other pixels of the transparent colour an entry of their own. Returns the
// merge; none when an entry was spare already.
std::optional<MergedColors> KeepOneEntryFree(ImagingComponent& component);

// The open of path after the component has loaded it, in this order: the file's frames taken from the
// component and the front end's kept ones dropped; the colour steps (BringTo256Colors, their failures
// skipped); the end-at-the-first-failure policy armed; with keepEntryFree, KeepOneEntryFree; the pixel
// size; the working bitmap written, a yield, the working bitmap shown and the frames kept with the
// palette the colour steps gave, a yield; the palette table filled; the front end made ready for the
// press; and for a path ending in ".gif" (any letter case), its screen descriptor bytes read. The first failing step after the colour
// steps raises and ends the open; what the steps before it gave stays with the workspace.
void OpenForPress(ImagingComponent& component, const std::string& path, OpenWorkspace& workspace,
                  bool keepEntryFree);

// What an open leaves in memory for the press and the save.
struct OpenedPicture {
  Image shown;                 // the working bitmap, as the picture view shows it
  PaletteTable table;          // filled from its colour table
  std::int16_t width = 0;      // the pixel size the patch writes into the screen descriptor
  std::int16_t height = 0;
  SourceScreenBytes source;    // of a source whose name ends in ".gif"; 0 and 0 otherwise
  std::optional<MergedColors> merged;  // the two nearest colours merged to keep an entry free
  OpenedAnimation animation;   // the file's frames
};

// The working bitmap and GIF as the pictures they hold, kept in memory: what the component's SaveImage
// of the file followed by ImageFile of it (or the view's load of the bitmap) gives, without the
// files; a failing colour step is skipped without a word. What the open finds goes into Opened(). For
// the batch command.
class MemoryWorkspace : public OpenWorkspace {
 public:
  void Skip(const std::function<void()>& step) override;
  void Arm() override {}
  void Yield() override {}
  void SaveWorkingBitmap(ImagingComponent& component) override;
  void ShowWorkingBitmap() override;
  void KeepAnimation(OpenedAnimation animation) override { opened_.animation = std::move(animation); }
  Image ViewImage() const override { return WithLowestIndices(opened_.shown); }
  void SaveWorkingGif(ImagingComponent& component) override;
  void LoadWorkingGif(ImagingComponent& component) override;
  void KeepPixelSize(std::int16_t height, std::int16_t width) override;
  void FillPaletteTable() override;
  void ReadyForPress(const std::optional<MergedColors>& merged) override { opened_.merged = merged; }
  void KeepSourceScreenBytes(SourceScreenBytes bytes) override { opened_.source = bytes; }

  // What the open has found so far; `shown` is the picture the working bitmap holds, as last shown, whose
  // palette the caller may change as the background buttons rewrite the working bitmap's colour table.
  OpenedPicture& Opened() { return opened_; }

 private:
  std::optional<Image> bitmap_;  // the picture the working bitmap holds, once written
  std::optional<Image> gif_;     // the picture the working GIF holds, once written
  OpenedPicture opened_;
};

// The picture that the working bitmap file at path holds, as the picture view shows it. Raises 75 for
// what is not a regular file, 7 for one over 1 GiB, the file error of a failing read, and as the BMP
// codec does for the rest.
Image ReadWorkingBitmap(const std::string& path);

// The picture an 8-bit or 24-bit working bitmap written from image holds, as the BMP codec reads it
// back; and the same for a working GIF (a true-colour image reduced to 256 colours first). Known
// without the codecs where their round trip keeps the picture; raises as the codecs do.
Image WorkingBitmapPicture(const Image& image);
Image WorkingGifPicture(const Image& image);

}  // namespace vitrello
