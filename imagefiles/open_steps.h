// SPDX-License-Identifier: GPL-3.0-or-later
// The open's colour steps: an opened image brought to a full 256-entry palette through the working
// bitmap and the working GIF. The window runs them through its working files and picture view
// (OpenWorkspace), the batch command in memory (MemoryWorkspace).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "picture/image.h"
#include "imagefiles/imaging_component.h"
#include "reduction/picture_colors.h"
#include "transparency/transparent_pixels.h"

namespace vitrello {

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
  virtual Image ViewImage() const = 0;
  // Writes the component's image as the working GIF, and loads it back into the component.
  virtual void SaveWorkingGif(ImagingComponent& component) = 0;
  virtual void LoadWorkingGif(ImagingComponent& component) = 0;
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

// The working bitmap and GIF as the pictures they hold, kept in memory: what the component's SaveImage
// of the file followed by ImageFile of it (or the view's load of the bitmap) gives, without the
// files; a failing step is skipped without a word. For the batch command.
class MemoryWorkspace : public OpenWorkspace {
 public:
  void Skip(const std::function<void()>& step) override;
  void Arm() override {}
  void Yield() override {}
  void SaveWorkingBitmap(ImagingComponent& component) override;
  void ShowWorkingBitmap() override;
  Image ViewImage() const override { return WithLowestIndices(shown_); }
  void SaveWorkingGif(ImagingComponent& component) override;
  void LoadWorkingGif(ImagingComponent& component) override;

  // The picture the working bitmap holds, as last shown; the caller may change its palette, as the
  // background buttons rewrite the working bitmap's colour table.
  Image& ShownPicture() { return shown_; }

 private:
  std::optional<Image> bitmap_;  // the picture the working bitmap holds, once written
  std::optional<Image> gif_;     // the picture the working GIF holds, once written
  Image shown_;
};

// The picture an 8-bit or 24-bit working bitmap written from image holds, as the BMP codec reads it
// back; and the same for a working GIF (a true-colour image reduced to 256 colours first). Known
// without the codecs where their round trip keeps the picture; raises as the codecs do.
Image WorkingBitmapPicture(const Image& image);
Image WorkingGifPicture(const Image& image);

}  // namespace vitrello
