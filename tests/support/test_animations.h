// SPDX-License-Identifier: GPL-3.0-or-later
// Small animations that the GIF tests share: their frames drawn here, written by independent tools as
// each writes animated GIFs, and the screen as each frame leaves it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "picture/image.h"
#include "tests/support/test_files.h"

namespace vitrello::testing {

// How an animation's GIF is made from its frames.
enum class AnimationTool {
  kImageMagick,           // convert-im6.q16 -delay -loop: whole frames, each with a table of its own
  kImageMagickOptimized,  // and -layers optimize: changed rectangles over what stays, transparent elsewhere
  kGifsicleOptimized,     // gifsicle -O2 of whole frames: one table, changed rectangles
  kGifsicleBackground,    // gifsicle --disposal background: the frames' own rectangles, cleared after each
  kGifsiclePrevious,      // gifsicle --disposal previous on a first frame that stays: the rectangles undone
  kPillow,                // Pillow's save_all with disposal 2 and a transparent index
};
const char* AnimationToolName(AnimationTool tool);
inline constexpr AnimationTool kAnimationTools[] = {
    AnimationTool::kImageMagick,        AnimationTool::kImageMagickOptimized, AnimationTool::kGifsicleOptimized,
    AnimationTool::kGifsicleBackground, AnimationTool::kGifsiclePrevious,     AnimationTool::kPillow};

// `count` true-colour frames of width x height on `background`: a square of a colour of its own in each
// frame, moving from the left to the right, and a ring of kRingColor near the right edge that stays,
// whose inside is the background's colour.
std::vector<Image> MovingSquareFrames(int width, int height, Rgb background, int count);
inline constexpr Rgb kRingColor{20, 20, 120};

// Writes the frames as an animated GIF at path with `tool`: a delay of `delay` hundredths of a second for
// each frame, and the loop extension's count `loops` (kPlaysOnce: none). Frames beyond the first are
// written as the tool writes them; for kGifsicleBackground and kGifsiclePrevious each frame is its square
// alone, on a screen that the first frame fills (previous) or that nothing fills (background).
void WriteAnimation(const std::string& path, const std::vector<Image>& frames, AnimationTool tool, int delay,
                    int loops);

// The screen as each of the frames leaves it, drawn on a FrameCanvas: red, green, blue and alpha, alpha 0
// where nothing shows.
std::vector<std::vector<std::array<int, 4>>> ComposedFrames(const Image& decoded);

}  // namespace vitrello::testing
