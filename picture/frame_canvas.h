// SPDX-License-Identifier: GPL-3.0-or-later
// The screen of an animation as its frames leave it, one frame after the other, as browsers draw them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "picture/image.h"

namespace vitrello {

// The screen starts clear. Each frame replaces the screen's pixels within its rectangle (cut at the
// screen's edge) by the colours of its pixels, except where they hold its transparent index; before the
// next frame is drawn, the frame's disposal clears its rectangle again or brings back the screen as it
// was before the frame.
class FrameCanvas {
 public:
  // What a pixel that no frame covers, or that a disposal cleared, holds.
  static constexpr std::int32_t kClear = -1;

  FrameCanvas(std::int32_t width, std::int32_t height);

  // Disposes of the frame drawn last, as it says, and draws this one.
  void Draw(const Frame& frame);
  // The screen after the last Draw: width * height packed colours (PackRgb), kClear where nothing shows.
  std::span<const std::int32_t> Pixels() const { return pixels_; }

 private:
  struct Rectangle {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom one past the last
  };
  Rectangle OnScreen(const Frame& frame) const;
  void DisposeOfLast();

  std::int32_t width_;
  std::int32_t height_;
  std::vector<std::int32_t> pixels_;
  std::vector<std::int32_t> beforeLast_;  // the screen before the last frame, when its disposal needs it
  Rectangle last_;
  FrameDisposal lastDisposal_ = FrameDisposal::kKeep;
};

}  // namespace vitrello
