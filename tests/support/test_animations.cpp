// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/test_animations.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "picture/frame_canvas.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {

namespace {

// Draws small animations with known pixels, has outside command-line tools write them as GIFs, and
// replays decoded frames into RGBA screens that a test can compare. MovingSquareFrames and
// WriteAnimation are tied together by SquareOf: the one draws the square where it says, the other
// crops the same rectangle back out of the picture. Frames given to WriteAnimation therefore have
// to keep the size, order and count they were drawn with. Its intermediate pictures live in a
// temporary folder that goes when it returns.
constexpr Rgb kSquareColors[] = {{200, 30, 30}, {30, 160, 60}, {230, 180, 20}, {150, 40, 200}, {10, 140, 200}};

struct Square {
  int left, top, side;
};

// Spreads the frames over the left half, so the square ends near the middle. For 40x24 and 5
// frames, side is 6 and travel 14, which gives lefts of 1, 4, 8, 11 and 15, with tops alternating
// between 1 and 2. The max with 1 keeps a single frame from dividing by zero.
Square SquareOf(int width, int height, int frame, int count) {
  const int side = std::max(2, height / 4);
  const int travel = std::max(1, width / 2 - side);
  return Square{1 + frame * travel / std::max(1, count - 1), 1 + frame % 2, side};
}

// Python accepts the comma after the last item. Items are not escaped, so they must hold no quote
// or backslash.
std::string PythonList(const std::vector<std::string>& items) {
  std::string list = "[";
  for (const std::string& item : items) list += "'" + item + "',";
  return list + "]";
}

}  // namespace

const char* AnimationToolName(AnimationTool tool) {
  switch (tool) {
    case AnimationTool::kImageMagick: return "ImageMagick";
    case AnimationTool::kImageMagickOptimized: return "ImageMagick -layers optimize";
    case AnimationTool::kGifsicleOptimized: return "gifsicle -O2";
    case AnimationTool::kGifsicleBackground: return "gifsicle --disposal background";
    case AnimationTool::kGifsiclePrevious: return "gifsicle --disposal previous";
    case AnimationTool::kPillow: return "Pillow";
  }
  // Reached only by a value that is none of the enumerators.
  return "?";
}

// A height of 24 gives a ring 12 wide and high at top 6, with one background column to its right.
// `put` checks no bounds, so the picture must be wide and high enough for both ring and square.
std::vector<Image> MovingSquareFrames(int width, int height, Rgb background, int count) {
  std::vector<Image> frames;
  const int ringSide = std::max(4, height / 2);
  const int ringLeft = width - ringSide - 1;
  const int ringTop = (height - ringSide) / 2;
  for (int k = 0; k < count; ++k) {
    std::vector<Rgb> pixels(static_cast<std::size_t>(width) * height, background);
    auto put = [&](int x, int y, Rgb color) { pixels[static_cast<std::size_t>(y) * width + x] = color; };
    for (int i = 0; i < ringSide; ++i) {
      put(ringLeft + i, ringTop, kRingColor);
      put(ringLeft + i, ringTop + ringSide - 1, kRingColor);
      put(ringLeft, ringTop + i, kRingColor);
      put(ringLeft + ringSide - 1, ringTop + i, kRingColor);
    }
    const Square square = SquareOf(width, height, k, count);
    for (int y = square.top; y < square.top + square.side; ++y) {
      // With five colours listed, frame 5 takes frame 0's again.
      for (int x = square.left; x < square.left + square.side; ++x) put(x, y, kSquareColors[k % std::size(kSquareColors)]);
    }
    frames.push_back(TrueColor(width, height, pixels));
  }
  return frames;
}

void WriteAnimation(const std::string& path, const std::vector<Image>& frames, AnimationTool tool, int delay,
                    int loops) {
  TempDir dir;
  std::vector<std::string> ppms;
  std::string list;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    ppms.push_back(dir.File("frame" + std::to_string(k) + ".ppm"));
    WriteBytes(ppms.back(), EncodePpm(frames[k]));
    list += " " + Quote(ppms.back());
  }
  // ImageMagick applies -delay to the images read after it, so the settings precede the list. A
  // negative `loops` leaves -loop out.
  const std::string im = std::string(kImageMagick) + " -delay " + std::to_string(delay) +
                         (loops >= 0 ? " -loop " + std::to_string(loops) : std::string()) + list;
  const std::string gifsicle = "gifsicle --delay " + std::to_string(delay) +
                               (loops >= 0 ? " --loopcount=" + std::to_string(loops) : std::string(" --no-loopcount"));
  // Each frame as a GIF of its own, and each later frame's square alone.
  std::string whole;
  std::string squares;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const std::string gif = dir.File("frame" + std::to_string(k) + ".gif");
    // gifsicle reads only GIFs, so its input is converted first.
    RunOrFail(std::string(kImageMagick) + " " + Quote(ppms[k]) + " " + Quote(gif));
    whole += " " + Quote(gif);
    if (k == 0) continue;
    const Square square = SquareOf(frames[k].width, frames[k].height, static_cast<int>(k), static_cast<int>(frames.size()));
    const std::string sprite = dir.File("square" + std::to_string(k) + ".gif");
    // -crop keeps the old canvas and offset with the piece; +repage drops them, so that the -p
    // below alone places the square.
    RunOrFail(std::string(kImageMagick) + " " + Quote(ppms[k]) + " -crop " + std::to_string(square.side) + "x" +
              std::to_string(square.side) + "+" + std::to_string(square.left) + "+" + std::to_string(square.top) +
              " +repage " + Quote(sprite));
    squares += " -p " + std::to_string(square.left) + "," + std::to_string(square.top) + " " + Quote(sprite);
  }
  const std::string first = dir.File("frame0.gif");
  switch (tool) {
    case AnimationTool::kImageMagick: RunOrFail(im + " " + Quote(path)); break;
    case AnimationTool::kImageMagickOptimized: RunOrFail(im + " -layers optimize " + Quote(path)); break;
    case AnimationTool::kGifsicleOptimized: RunOrFail(gifsicle + " -O2" + whole + " -o " + Quote(path)); break;
    case AnimationTool::kGifsicleBackground:
      RunOrFail(gifsicle + " --disposal background " + Quote(first) + squares + " -o " + Quote(path));
      break;
    // gifsicle's --disposal holds for the frames named after it. Placed after the first frame, it
    // leaves that frame on the screen for each later square to be undone to.
    case AnimationTool::kGifsiclePrevious:
      RunOrFail(gifsicle + " " + Quote(first) + " --disposal previous" + squares + " -o " + Quote(path));
      break;
    case AnimationTool::kPillow:
      // Pillow counts durations in milliseconds, hence the factor 10: a delay of 7 becomes 70. The
      // output path travels as sys.argv[1], so it needs quoting for the shell only.
      RunOrFail(std::string(kPython) + " -c \"import sys; from PIL import Image; frames = [Image.open(p) for p in " +
                PythonList(ppms) + "]; frames[0].save(sys.argv[1], save_all=True, append_images=frames[1:], duration=" +
                std::to_string(10 * delay) + (loops >= 0 ? ", loop=" + std::to_string(loops) : std::string()) +
                ", disposal=2)\" " + Quote(path));
      break;
  }
}

// One canvas serves all frames, because a later frame may cover only part of the screen and show
// what earlier ones left. Each screen is copied out right after its frame is drawn.
std::vector<std::vector<std::array<int, 4>>> ComposedFrames(const Image& decoded) {
  std::vector<std::vector<std::array<int, 4>>> composed;
  FrameCanvas canvas(decoded.width, decoded.height);
  for (const Frame& frame : decoded.animation.frames) {
    canvas.Draw(frame);
    std::vector<std::array<int, 4>> pixels;
    for (std::int32_t packed : canvas.Pixels()) {
      const Rgb color = UnpackRgb(packed);
      // Clear pixels become four zeros whatever colour kClear unpacks to, so screens compare equal
      // without regard to hidden colours.
      pixels.push_back(packed == FrameCanvas::kClear ? std::array<int, 4>{0, 0, 0, 0}
                                                     : std::array<int, 4>{color.red, color.green, color.blue, 255});
    }
    composed.push_back(std::move(pixels));
  }
  return composed;
}

}  // namespace vitrello::testing
