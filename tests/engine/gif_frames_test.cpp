// SPDX-License-Identifier: GPL-3.0-or-later
// The frames of animated GIFs as the decoder keeps them, against Pillow's composition of each frame and
// gifsicle's reading of their delays, disposal and loop count; the screen as frames leave it; what a broken
// or too large animation keeps; and GIFs without any colour table or with LZW minimum code sizes above 8,
// against Pillow and ImageMagick.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/gif_codec.h"
#include "imagefiles/imaging_component.h"
#include "picture/frame_canvas.h"
#include "tests/support/hand_gif.h"
#include "tests/support/test_animations.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr Rgb kWhite{255, 255, 255};

// What gifsicle --info says of each image: "WxH", "at X,Y" when not at 0,0, its disposal and delay.
std::vector<std::string> GifsicleImages(const std::string& path) {
  std::istringstream info(RunOrFail("gifsicle --info " + Quote(path)));
  std::vector<std::string> images;
  for (std::string line; std::getline(info, line);) {
    if (line.rfind("  + image #", 0) == 0) {
      images.push_back(line.substr(line.find(' ', 11) + 1));
    } else if (!images.empty() && line.find("delay") != std::string::npos) {
      images.back() += " |" + line;
    }
  }
  return images;
}

std::string GifsicleImage(const Frame& frame) {
  static const char* const kDisposal[] = {"", "asis", "background", "previous"};
  std::string text = std::to_string(frame.width) + "x" + std::to_string(frame.height);
  if (frame.left != 0 || frame.top != 0) text += " at " + std::to_string(frame.left) + "," + std::to_string(frame.top);
  if (frame.transparentIndex >= 0) text += " transparent " + std::to_string(frame.transparentIndex);
  char delay[16];
  std::snprintf(delay, sizeof delay, "%d.%02ds", frame.delay / 100, frame.delay % 100);
  const std::string disposal = kDisposal[static_cast<int>(frame.disposal)];
  return text + " |    " + (disposal.empty() ? "" : "disposal " + disposal + " ") + "delay " + delay;
}

Image Open(const std::string& path) {
  ImagingComponent component;
  component.ImageFile(path);
  return component.Current();
}

TEST(GifFrames, EveryFrameAsPillowComposesItAndGifsicleReadsIt) {
  TempDir dir;
  const std::vector<Image> drawn = MovingSquareFrames(24, 16, kWhite, 3);
  for (AnimationTool tool : kAnimationTools) {
    SCOPED_TRACE(AnimationToolName(tool));
    const std::string path = dir.File("animation.gif");
    WriteAnimation(path, drawn, tool, 20, 2);
    const Image decoded = Open(path);
    const Animation& animation = decoded.animation;
    ASSERT_EQ(animation.frameCount, 3);
    ASSERT_EQ(animation.frames.size(), 3u);
    // As the tool writes -loop 2 (ImageMagick counts the first play): what Pillow reads.
    EXPECT_GE(animation.loops, 1);
    const std::vector<std::string> images = GifsicleImages(path);
    ASSERT_EQ(images.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(GifsicleImage(animation.frames[k]), images[k]) << k;

    const PillowAnimation pillow = DecodeFramesWithPillow(path);
    ASSERT_EQ(pillow.frames.size(), 3u);
    EXPECT_EQ(pillow.loop, animation.loops);
    const auto composed = ComposedFrames(decoded);
    // Where a frame's disposal clears the screen, browsers show the page; Pillow shows the screen's
    // background colour there when the frame had no transparent index (the save's test shows Chromium).
    const Rgb screen = decoded.animation.background;
    const std::array<int, 4> pillowsClear{screen.red, screen.green, screen.blue, 255};
    for (std::size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE("frame " + std::to_string(k));
      EXPECT_EQ(pillow.frames[k].duration, 200);
      const RgbaImage& expected = pillow.frames[k].image;
      ASSERT_EQ(expected.pixels.size(), composed[k].size());
      int differing = 0;
      for (std::size_t at = 0; at < composed[k].size(); ++at) {
        const auto& ours = composed[k][at];
        const auto& theirs = expected.pixels[at];
        const bool same = ours[3] == 0 ? theirs[3] == 0 || theirs == pillowsClear
                                       : theirs[3] == 255 && std::equal(ours.begin(), ours.begin() + 3, theirs.begin());
        differing += same ? 0 : 1;
      }
      EXPECT_EQ(differing, 0);
      // Each whole frame the tool was given shows as it was drawn (the two gifsicle sprite animations
      // were given squares alone after the first).
      const bool squares = tool == AnimationTool::kGifsicleBackground || tool == AnimationTool::kGifsiclePrevious;
      if (squares && k > 0) continue;
      Image shown = drawn[k];
      for (std::size_t at = 0; at < composed[k].size(); ++at) {
        const auto& ours = composed[k][at];
        shown.pixels[3 * at] = static_cast<std::uint8_t>(ours[3] ? ours[0] : 1);
        shown.pixels[3 * at + 1] = static_cast<std::uint8_t>(ours[3] ? ours[1] : 2);
        shown.pixels[3 * at + 2] = static_cast<std::uint8_t>(ours[3] ? ours[2] : 3);
      }
      EXPECT_EQ(shown.pixels, drawn[k].pixels);
    }
    // The first frame's picture is the first frame on the whole screen, as before.
    EXPECT_EQ(ToTrueColor(decoded).pixels, DecodeWithImageMagick(path).pixels);
  }
}

TEST(GifFrames, InterlacedFramesReadAsTheirRowsInPlace) {
  TempDir dir;
  const std::string plain = dir.File("plain.gif");
  WriteAnimation(plain, MovingSquareFrames(24, 16, kWhite, 3), AnimationTool::kImageMagick, 10, 0);
  const std::string interlaced = dir.File("interlaced.gif");
  RunOrFail("gifsicle -i " + Quote(plain) + " -o " + Quote(interlaced));
  const Image a = Open(plain);
  const Image b = Open(interlaced);
  ASSERT_EQ(b.animation.frames.size(), 3u);
  EXPECT_EQ(ComposedFrames(a), ComposedFrames(b));
}

// A frame of `pixels` at `left` on a screen one row high, on the palette {10, 20, 30, 40} x 1, 0, 0.
Frame Row(std::int32_t left, std::vector<std::uint8_t> pixels, FrameDisposal disposal, std::int32_t transparent = -1) {
  Frame frame{.left = left, .top = 0, .width = static_cast<std::int32_t>(pixels.size()), .height = 1};
  frame.palette = {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}};
  frame.pixels = std::move(pixels);
  frame.transparentIndex = transparent;
  frame.disposal = disposal;
  return frame;
}

TEST(FrameCanvas, EachFrameLeavesTheScreenAsItsDisposalSays) {
  using D = FrameDisposal;
  constexpr std::int32_t o = FrameCanvas::kClear;
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    std::vector<std::int32_t> screen;  // after the last frame, in tens of red
  };
  const Case cases[] = {
      {"kept under the next", {Row(0, {0, 0, 0, 0}, D::kKeep), Row(1, {1, 3}, D::kKeep, 3)}, {1, 2, 1, 1}},
      {"unspecified as kept", {Row(0, {0, 0, 0, 0}, D::kUnspecified), Row(2, {2}, D::kKeep)}, {1, 1, 3, 1}},
      {"cleared before the next", {Row(0, {0, 0, 0, 0}, D::kBackground), Row(1, {1, 3}, D::kKeep, 3)}, {o, 2, o, o}},
      {"undone before the next",
       {Row(0, {0, 0, 0, 0}, D::kKeep), Row(0, {1}, D::kPrevious), Row(3, {2}, D::kKeep)}, {1, 1, 1, 3}},
      {"cut at the screen's edge", {Row(2, {1, 2, 3}, D::kKeep)}, {o, o, 2, 3}},
      {"nothing drawn", {Row(0, {3, 3}, D::kKeep, 3)}, {o, o, o, o}},
  };
  for (const Case& c : cases) {
    FrameCanvas canvas(4, 1);
    for (const Frame& frame : c.frames) canvas.Draw(frame);
    std::vector<std::int32_t> screen;
    for (std::int32_t packed : canvas.Pixels()) screen.push_back(packed == o ? o : packed / 10);
    EXPECT_EQ(screen, c.screen) << c.name;
  }
}

// An animation built by hand: 2 x 1 frames of index 0 and 1, each after a control block of delay 5; a
// broken frame where asked.
GifBytes HandAnimation(const std::vector<GifBytes>& images) {
  GifBytes file = HandGif{.screenWidth = 2}.Header();
  const GifBytes loop = LoopExtension(3);
  file.insert(file.end(), loop.begin(), loop.end());
  for (const GifBytes& image : images) {
    const GifBytes control = GraphicControl(2 << 2, 5, 0);
    file.insert(file.end(), control.begin(), control.end());
    file.insert(file.end(), image.begin(), image.end());
  }
  file.push_back(0x3B);
  return file;
}

TEST(GifFrames, ALaterFrameThatDoesNotDecodeEndsTheFramesBeforeIt) {
  const GifBytes good = HandGif{.width = 2, .codes = {4, 0, 1, 5}}.Image();
  const GifBytes pastTable = HandGif{.width = 2, .codes = {4, 0, 7, 5}}.Image();
  const GifBytes noPixels = HandGif{.width = 0, .codes = {4, 5}}.Image();
  const GifBytes endsEarly = HandGif{.width = 2, .codes = {4, 0, 5}}.Image();
  struct Case {
    const char* name;
    GifBytes file;
    std::size_t frames;  // kept; 0 for a still picture
  };
  GifBytes cut = HandAnimation({good, good, good});
  cut.resize(cut.size() - 4);
  const Case cases[] = {
      {"three good frames", HandAnimation({good, good, good}), 3},
      {"a code past the table in the third", HandAnimation({good, good, pastTable}), 2},
      {"a third frame without pixels", HandAnimation({good, good, noPixels, good}), 2},
      {"data that end early in the third", HandAnimation({good, good, endsEarly}), 2},
      {"a file cut in the third", cut, 2},
      {"a broken second frame", HandAnimation({good, pastTable, good}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Image decoded = DecodeGif(c.file);
    EXPECT_EQ(decoded.pixels, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(decoded.animation.frames.size(), c.frames);
    EXPECT_EQ(decoded.animation.frameCount, std::max<std::int32_t>(1, static_cast<std::int32_t>(c.frames)));
    for (const Frame& frame : decoded.animation.frames) {
      EXPECT_EQ(frame.delay, 5);
      EXPECT_EQ(frame.disposal, FrameDisposal::kBackground);
      EXPECT_EQ(frame.transparentIndex, kNoTransparentIndex);
    }
    if (c.frames > 0) {
      EXPECT_EQ(decoded.animation.loops, 3);
    }
  }
}

// More frames than kMaxAnimationBytes keeps: the first is read alone, and the header reads no further.
TEST(GifFrames, FramesTooManyToKeepLeaveTheFirstFrameAndTheirCount) {
  const std::size_t count = kMaxAnimationBytes / kFrameOverhead + 1;
  const GifBytes one = HandGif{.width = 1, .codes = {4, 2, 5}}.Image();
  GifBytes file = HandGif{.screenWidth = 1, .width = 1, .codes = {4, 1, 5}}.Build();
  file.pop_back();
  const std::size_t firstEnd = file.size();
  for (std::size_t k = 1; k < count; ++k) file.insert(file.end(), one.begin(), one.end());
  file.push_back(0x3B);
  TempDir dir;
  const std::string path = dir.File("long.gif");
  WriteBytes(path, file);
  const std::optional<FileHeader> header = ImageFileHeader(path);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->frames, count);
  EXPECT_EQ(header->framePixels, 0u);
  EXPECT_EQ(header->bytesNeeded, firstEnd);
  const Image decoded = Open(path);
  EXPECT_EQ(decoded.animation.frameCount, static_cast<std::int32_t>(count));
  EXPECT_TRUE(decoded.animation.frames.empty());
  EXPECT_EQ(decoded.pixels, (std::vector<std::uint8_t>{1}));

  // Fewer are kept, and the header reads them all.
  file.resize(firstEnd + 9 * one.size());
  file.push_back(0x3B);
  WriteBytes(path, file);
  const std::optional<FileHeader> kept = ImageFileHeader(path);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->frames, 10u);
  EXPECT_EQ(kept->framePixels, 10u);
  EXPECT_EQ(kept->bytesNeeded, file.size() - 1);
  EXPECT_EQ(Open(path).animation.frames.size(), 10u);
}

// Neither a global nor a local table: index i is grey level i, as Pillow reads it (ImageMagick and
// Chromium show such a file black throughout, which would leave nothing to press on).
TEST(GifDecode, AFileWithoutAnyColourTableReadsAsPillowsGreys) {
  TempDir dir;
  for (int codeSize = 2; codeSize <= 8; ++codeSize) {
    SCOPED_TRACE(codeSize);
    const int clear = 1 << codeSize;
    std::vector<int> codes{clear};
    for (int i = 0; i < 8; ++i) codes.push_back((i * 37) % clear);
    codes.push_back(clear + 1);
    for (char version : {'7', '9'}) {
      GifBytes file = HandGif{.screenWidth = 8, .globalEntries = 0, .width = 8, .codeSize = codeSize, .codes = codes}.Build();
      file[4] = static_cast<std::uint8_t>(version);
      const std::string path = dir.File("greys.gif");
      WriteBytes(path, file);
      const Image decoded = DecodeGif(file);
      ASSERT_EQ(decoded.palette.size(), 256u);
      const RgbaImage pillow = DecodeWithPillow(path);
      for (int x = 0; x < 8; ++x) {
        const Rgb ours = decoded.PixelColor(x, 0);
        EXPECT_EQ((std::array<int, 4>{ours.red, ours.green, ours.blue, 255}), pillow.At(x, 0)) << x;
        EXPECT_EQ(ours.red, codes[static_cast<std::size_t>(x) + 1]);
      }
    }
  }
}

// Minimum code sizes of 9 to 11: codes one bit wider than the size from the start, and at 11 a table
// that fills (2046 entries) and is read on at 12 bits without a clear code.
TEST(GifDecode, MinimumCodeSizesAbove8ReadAsImageMagickAndPillowReadThem) {
  TempDir dir;
  for (int codeSize : {9, 10, 11}) {
    SCOPED_TRACE(codeSize);
    const int clear = 1 << codeSize;
    const int width = 64;
    const int height = 40;
    std::vector<int> codes{clear, 0, 1, clear + 2, clear};  // 0 1, then the entry 0 1 defined by them
    for (int i = 4; i < width * height; ++i) codes.push_back((i / 3 + i / width) % 4);
    codes.push_back(clear + 1);
    const GifBytes file =
        HandGif{.screenWidth = width, .screenHeight = height, .width = width, .height = height, .codeSize = codeSize,
                .codes = codes}
            .Build();
    const std::string path = dir.File("wide codes.gif");
    WriteBytes(path, file);
    const Image decoded = DecodeGif(file);
    const Image imageMagick = DecodeWithImageMagick(path);
    EXPECT_EQ(ToTrueColor(decoded).pixels, imageMagick.pixels);
    const RgbaImage pillow = DecodeWithPillow(path);
    int differing = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Rgb ours = decoded.PixelColor(x, y);
        differing += std::array<int, 4>{ours.red, ours.green, ours.blue, 255} == pillow.At(x, y) ? 0 : 1;
      }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(decoded.pixels[2], 0);
    EXPECT_EQ(decoded.pixels[3], 1);
  }
}

}  // namespace
}  // namespace vitrello::testing
