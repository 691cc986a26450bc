// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/frame_canvas.h"

#include <algorithm>

namespace vitrello {

// A negative side counts as 0 and gives an empty screen. Both sides are widened before the
// multiplication, so that the product is not formed in 32 bits.
FrameCanvas::FrameCanvas(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), kClear) {}

FrameCanvas::Rectangle FrameCanvas::OnScreen(const Frame& frame) const {
  auto within = [](std::int64_t value, std::int32_t side) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, side));
  };
  return Rectangle{within(frame.left, width_), within(frame.top, height_),
                   within(std::int64_t{frame.left} + frame.width, width_),
                   within(std::int64_t{frame.top} + frame.height, height_)};
}

void FrameCanvas::DisposeOfLast() {
  if (lastDisposal_ == FrameDisposal::kPrevious) {
    // The swap avoids a copy. What it leaves in beforeLast_ is overwritten before the next
    // restore.
    pixels_.swap(beforeLast_);
  } else if (lastDisposal_ == FrameDisposal::kBackground) {
    for (std::int32_t y = last_.top; y < last_.bottom; ++y) {
      auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
      std::fill(row + last_.left, row + last_.right, kClear);
    }
  }
}

void FrameCanvas::Draw(const Frame& frame) {
  // This must come first, as it needs the previous frame's rectangle and disposal, and the copy
  // kept for kPrevious has to show the screen after that disposal.
  DisposeOfLast();
  last_ = OnScreen(frame);
  lastDisposal_ = frame.disposal;
  if (lastDisposal_ == FrameDisposal::kPrevious) beforeLast_ = pixels_;
  // With 256 slots any pixel byte is a valid index, and those beyond a short palette draw nothing.
  std::vector<std::int32_t> colors(256, kClear);
  for (std::size_t i = 0; i < frame.palette.size() && i < colors.size(); ++i) colors[i] = PackRgb(frame.palette[i]);
  if (frame.transparentIndex >= 0 && frame.transparentIndex < 256) colors[static_cast<std::size_t>(frame.transparentIndex)] = kClear;
  for (std::int32_t y = last_.top; y < last_.bottom; ++y) {
    // Rows and columns cut off by the screen are skipped in the source: with top = -2 and left =
    // -3, drawing starts at row 2, column 3 of the frame.
    const std::uint8_t* from = frame.pixels.data() +
                               static_cast<std::size_t>(y - frame.top) * static_cast<std::size_t>(frame.width) +
                               static_cast<std::size_t>(last_.left - frame.left);
    std::int32_t* to = pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_;
    for (std::int32_t x = last_.left; x < last_.right; ++x, ++from) {
      const std::int32_t color = colors[*from];
      if (color != kClear) to[x] = color;
    }
  }
}

}  // namespace vitrello
