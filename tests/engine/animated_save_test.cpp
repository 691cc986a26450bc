// SPDX-License-Identifier: GPL-3.0-or-later
// Animated GIFs saved transparent by vitrello-batch, from animations that ImageMagick, gifsicle and Pillow
// write: every frame transparent where it shows the background, as Pillow composes each frame and
// gifsicle reads their disposal, delays and loop count, and as Chromium shows them over a page in time;
// Similar Colors and the connected background in every frame, the background buttons' colours in every
// frame, --frames first, a PNG of an animation, and Cancel Transparency of every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_animations.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

constexpr Rgb kWhite{255, 255, 255};

// Compares each frame of the saved file with the same frame of the source as Pillow composes them:
// transparent where `background(source pixel)` says, else of the source's colour. Returns the frames
// that differ, with their count of differing pixels.
template <typename IsBackground>
std::string DifferingFrames(const std::string& source, const std::string& saved, IsBackground background) {
  const PillowAnimation in = DecodeFramesWithPillow(source);
  const PillowAnimation out = DecodeFramesWithPillow(saved);
  if (in.frames.size() != out.frames.size()) {
    return std::to_string(out.frames.size()) + " frames for " + std::to_string(in.frames.size());
  }
  std::string differing;
  for (std::size_t k = 0; k < in.frames.size(); ++k) {
    const RgbaImage& a = in.frames[k].image;
    const RgbaImage& b = out.frames[k].image;
    int count = 0;
    for (std::size_t at = 0; at < a.pixels.size(); ++at) {
      const std::array<int, 4>& was = a.pixels[at];
      const std::array<int, 4>& is = b.pixels[at];
      const bool same = background(was) ? is[3] == 0 : is == was;
      count += same ? 0 : 1;
    }
    if (count > 0) differing += " frame " + std::to_string(k) + ": " + std::to_string(count);
  }
  return differing;
}

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool IsWhite(const std::array<int, 4>& pixel) { return pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255; }

TEST(AnimatedSave, EveryFrameIsTransparentWhereItShowsTheBackground) {
  TempDir dir;
  const std::vector<Image> drawn = MovingSquareFrames(24, 16, kWhite, 3);
  for (AnimationTool tool : kAnimationTools) {
    SCOPED_TRACE(AnimationToolName(tool));
    const std::string source = dir.File("source.gif");
    const std::string saved = dir.File("saved.gif");
    WriteAnimation(source, drawn, tool, 20, 0);
    RunOrFail(Batch() + " --force --at 0,0 -o " + Quote(saved) + " " + Quote(source));
    EXPECT_EQ(DifferingFrames(source, saved, [](const std::array<int, 4>& p) { return p[3] == 0 || IsWhite(p); }), "");
    const std::string info = RunOrFail("gifsicle --info " + Quote(saved));
    EXPECT_NE(info.find("3 images"), std::string::npos) << info;
    EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
    EXPECT_EQ(Occurrences(info, "disposal background delay 0.20s"), 3) << info;
    EXPECT_EQ(Occurrences(info, " transparent "), 3) << info;
  }
}

// Two frames of four seconds each over a magenta page, without a loop extension (so that the second
// stays): at 1.5 s Chromium shows the first frame, at 7 s the second, each with the page wherever that
// frame shows the background, also where the first frame's square was: nothing of it shows through.
TEST(AnimatedSave, ChromiumShowsEachFrameOverThePageInItsTime) {
  TempDir dir;
  const std::vector<Image> drawn = MovingSquareFrames(24, 16, kWhite, 2);
  const AnimationTool tools[] = {AnimationTool::kImageMagickOptimized, AnimationTool::kGifsicleBackground};
  std::string images;
  for (std::size_t i = 0; i < std::size(tools); ++i) {
    const std::string source = dir.File("source" + std::to_string(i) + ".gif");
    WriteAnimation(source, drawn, tools[i], 400, kPlaysOnce);
    RunOrFail(Batch() + " --at 0,0 -o " + Quote(dir.File("saved" + std::to_string(i) + ".gif")) + " " + Quote(source));
    images += "<img src=\"saved" + std::to_string(i) + ".gif\" style=\"position:absolute;left:" +
              std::to_string(40 * i) + "px;top:0;image-rendering:pixelated\">";
  }
  const std::string page = dir.File("page.html");
  const std::string html = "<html><body style=\"margin:0;background:#ff00ff\">" + images + "</body></html>";
  WriteBytes(page, std::vector<std::uint8_t>(html.begin(), html.end()));
  RenderPageWithChromiumAt(page, dir.File("shot%d.png"), 400, 300, {1.5, 7.0});
  for (int shot = 0; shot < 2; ++shot) {
    SCOPED_TRACE("at " + std::string(shot == 0 ? "1.5" : "7") + " s");
    const RgbaImage screen = DecodeWithPillow(dir.File("shot" + std::to_string(shot) + ".png"));
    for (std::size_t i = 0; i < std::size(tools); ++i) {
      SCOPED_TRACE(AnimationToolName(tools[i]));
      const PillowAnimation saved = DecodeFramesWithPillow(dir.File("saved" + std::to_string(i) + ".gif"));
      ASSERT_EQ(saved.frames.size(), 2u);
      const RgbaImage& frame = saved.frames[static_cast<std::size_t>(shot)].image;
      int differing = 0;
      for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
          const std::array<int, 4>& pixel = frame.At(x, y);
          const std::array<int, 4> shown = pixel[3] == 0 ? std::array<int, 4>{255, 0, 255, 255} : pixel;
          differing += screen.At(40 * static_cast<int>(i) + x, y) == shown ? 0 : 1;
        }
      }
      EXPECT_EQ(differing, 0);
      // The square of this frame shows, and where the other frame's square is, the page does: the
      // squares lie at 1,1 and 9,2, 4 pixels wide.
      const int squares[2][2] = {{2, 2}, {10, 3}};
      const Rgb square = drawn[static_cast<std::size_t>(shot)].PixelColor(squares[shot][0], squares[shot][1]);
      const int left = 40 * static_cast<int>(i);
      EXPECT_EQ(screen.At(left + squares[shot][0], squares[shot][1]),
                (std::array<int, 4>{square.red, square.green, square.blue, 255}));
      EXPECT_EQ(screen.At(left + squares[1 - shot][0], squares[1 - shot][1]), (std::array<int, 4>{255, 0, 255, 255}));
    }
  }
}

// Frames of a white background with near-white specks, a ring whose inside is white, and a red square
// that covers the top-left corner in the second frame, where the background is pressed.
std::vector<Image> SpeckledFrames() {
  const std::vector<Image> ring = MovingSquareFrames(30, 20, kWhite, 2);
  std::vector<Image> frames;
  for (int k = 0; k < 2; ++k) {
    std::vector<Rgb> pixels;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 30; ++x) {
        Rgb color = ring[0].PixelColor(x, y) == kRingColor ? kRingColor : kWhite;
        if (color == kWhite && (x * 7 + y * 3 + k) % 5 == 4) color = Rgb{248, 250, 246};
        if (k == 1 && x < 6 && y < 6) color = kRed;
        if (k == 0 && x >= 8 && x < 12 && y >= 8 && y < 12) color = kRed;
        pixels.push_back(color);
      }
    }
    frames.push_back(TrueColor(30, 20, pixels));
  }
  return frames;
}

// --fuzz takes the specks in every frame; --connected takes the background around the press in every
// frame, also in the second, whose pressed pixel the square covers, and leaves the ring's inside opaque.
TEST(AnimatedSave, SimilarColorsAndTheConnectedBackgroundGoForEveryFrame) {
  TempDir dir;
  const std::vector<Image> frames = SpeckledFrames();
  const Image& ring = frames[0];
  // The ring's inside: what lies between its sides (MovingSquareFrames: 10 wide, from 19,5).
  auto inRing = [](std::size_t at) {
    const int x = static_cast<int>(at % 30);
    const int y = static_cast<int>(at / 30);
    return x > 19 && x < 28 && y > 5 && y < 14;
  };
  ASSERT_EQ(ring.PixelColor(19, 5), kRingColor);
  ASSERT_EQ(ring.PixelColor(28, 14), kRingColor);
  for (AnimationTool tool : {AnimationTool::kImageMagick, AnimationTool::kImageMagickOptimized}) {
    SCOPED_TRACE(AnimationToolName(tool));
    const std::string source = dir.File("speckled.gif");
    WriteAnimation(source, frames, tool, 10, 0);
    const PillowAnimation in = DecodeFramesWithPillow(source);
    for (bool connected : {false, true}) {
      SCOPED_TRACE(connected ? "connected" : "everywhere");
      const std::string saved = dir.File("saved.gif");
      RunOrFail(Batch() + " --force --at 0,0 --fuzz 5" + (connected ? " --connected" : "") + " -o " + Quote(saved) +
                " " + Quote(source));
      const PillowAnimation out = DecodeFramesWithPillow(saved);
      ASSERT_EQ(out.frames.size(), 2u);
      for (std::size_t k = 0; k < 2; ++k) {
        int differing = 0;
        const auto& was = in.frames[k].image.pixels;
        const auto& is = out.frames[k].image.pixels;
        for (std::size_t at = 0; at < was.size(); ++at) {
          const bool nearWhite = was[at][0] >= 246 && was[at][1] >= 246 && was[at][2] >= 246;
          const bool transparent = nearWhite && !(connected && inRing(at));
          differing += (transparent ? is[at][3] == 0 : is[at] == was[at]) ? 0 : 1;
        }
        EXPECT_EQ(differing, 0) << "frame " << k;
      }
    }
  }
}

// A background of two colours in stripes under a moving square: --flatten white turns both white in every
// frame, which the press then makes transparent; --flatten neighbour gives the pressed colour the other's.
TEST(AnimatedSave, TheBackgroundButtonsChangeTheColoursOfEveryFrame) {
  constexpr Rgb kStripeA{200, 200, 255};
  constexpr Rgb kStripeB{170, 170, 220};
  std::vector<Image> frames;
  for (int k = 0; k < 3; ++k) {
    std::vector<Rgb> pixels;
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 20; ++x) {
        const bool square = x >= 2 + 5 * k && x < 6 + 5 * k && y >= 3 && y < 7;
        pixels.push_back(square ? kLogoGreen : (x % 2 ? kStripeB : kStripeA));
      }
    }
    frames.push_back(TrueColor(20, 12, pixels));
  }
  TempDir dir;
  const std::string source = dir.File("stripes.gif");
  WriteAnimation(source, frames, AnimationTool::kGifsicleOptimized, 10, 0);
  auto isStripe = [&](const std::array<int, 4>& p) {
    const Rgb color{static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[1]), static_cast<std::uint8_t>(p[2])};
    return color == kStripeA || color == kStripeB;
  };
  for (const char* button : {"white", "neighbour"}) {
    SCOPED_TRACE(button);
    const std::string saved = dir.File("saved.gif");
    RunOrFail(Batch() + " --force --at 0,0 --flatten " + button + " -o " + Quote(saved) + " " + Quote(source));
    EXPECT_EQ(DifferingFrames(source, saved, isStripe), "");
  }
  const CommandResult refused = BatchErrors("--at 0,0 -o " + Quote(dir.File("refused.gif")) + " " + Quote(source));
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
}

// A later frame whose screen shows more colours than a table holds: gifsicle places a part of another
// 240 colours (or 16) over a first frame of 240 colours and white. The frame gets a table of its own,
// reduced to 256 colours with the transparent entry among them (or of 256 exact colours, the two nearest
// merged to free the entry), and is transparent exactly where it is white.
TEST(AnimatedSave, AFrameOfMoreColoursThanATableHoldsKeepsItsTransparentEntry) {
  TempDir dir;
  std::vector<Rgb> first(32 * 16, kWhite);
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 16; ++x) first[static_cast<std::size_t>(y * 32 + x)] = Rgb{static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 100};
  }
  WriteBytes(dir.File("first.ppm"), EncodePpm(TrueColor(32, 16, first)));
  RunOrFail(std::string(kImageMagick) + " " + Quote(dir.File("first.ppm")) + " " + Quote(dir.File("first.gif")));
  struct Case {
    const char* name;
    int rows;       // of the part, 16 wide, placed at 16,0
    int largestError;  // of a red, green or blue value in the frame
  };
  for (const Case c : {Case{"481 colours", 15, 24}, Case{"256 colours", 1, 16}}) {
    SCOPED_TRACE(c.name);
    std::vector<Rgb> part;
    for (int y = 0; y < c.rows; ++y) {
      for (int x = 0; x < 16; ++x) part.push_back(Rgb{static_cast<std::uint8_t>(x * 16), 100, static_cast<std::uint8_t>(y * 16 + 5)});
    }
    WriteBytes(dir.File("part.ppm"), EncodePpm(TrueColor(16, c.rows, part)));
    RunOrFail(std::string(kImageMagick) + " " + Quote(dir.File("part.ppm")) + " " + Quote(dir.File("part.gif")));
    const std::string source = dir.File("many.gif");
    RunOrFail("gifsicle --delay 10 " + Quote(dir.File("first.gif")) + " -p 16,0 " + Quote(dir.File("part.gif")) +
              " -o " + Quote(source) + " 2>/dev/null");
    const std::string saved = dir.File("saved.gif");
    RunOrFail(Batch() + " --force --transparent white -o " + Quote(saved) + " " + Quote(source));
    const PillowAnimation in = DecodeFramesWithPillow(source);
    const PillowAnimation out = DecodeFramesWithPillow(saved);
    ASSERT_EQ(out.frames.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
      int wrongAlpha = 0;
      int largest = 0;
      for (std::size_t at = 0; at < in.frames[k].image.pixels.size(); ++at) {
        const auto& was = in.frames[k].image.pixels[at];
        const auto& is = out.frames[k].image.pixels[at];
        wrongAlpha += is[3] != (IsWhite(was) ? 0 : 255);
        if (!IsWhite(was)) {
          for (int i = 0; i < 3; ++i) largest = std::max(largest, std::abs(was[static_cast<std::size_t>(i)] - is[static_cast<std::size_t>(i)]));
        }
      }
      EXPECT_EQ(wrongAlpha, 0) << "frame " << k;
      EXPECT_LE(largest, k == 0 ? 0 : c.largestError) << "frame " << k;
      if (k == 1) {
        EXPECT_GT(largest, 0) << "the frame's colours exceed its table";
      }
    }
    EXPECT_NE(RunOrFail("gifsicle --info " + Quote(saved)).find("local color table [256]"), std::string::npos);
  }
}

// The first image of a file, as a GIF of its own: the file's bytes up to the first image's end.
std::vector<std::uint8_t> FirstImageAlone(const std::vector<std::uint8_t>& file) {
  std::size_t at = 13 + ((file[10] & 0x80) ? std::size_t{3} << ((file[10] & 7) + 1) : 0);
  auto skipSubBlocks = [&] {
    while (file[at] != 0) at += 1 + file[at];
    ++at;
  };
  while (file[at] == 0x21) {
    at += 2;
    skipSubBlocks();
  }
  at += 9;
  if (file[at] & 0x80) at += std::size_t{3} << ((file[at] & 7) + 1);
  at += 2;
  skipSubBlocks();
  std::vector<std::uint8_t> first(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
  first.push_back(0x3B);
  return first;
}

// --frames first writes what the batch writes for the first frame alone as a still picture; so do a
// PNG and a WebP output, with a note that says why; --frames all is the default.
TEST(AnimatedSave, TheFirstFrameAloneIsTheStillPicturesGif) {
  TempDir dir;
  const std::string source = dir.File("moving.gif");
  WriteAnimation(source, MovingSquareFrames(24, 16, kWhite, 3), AnimationTool::kGifsicleOptimized, 10, 0);
  const std::string still = dir.File("still.gif");
  WriteBytes(still, FirstImageAlone(ReadBytes(source)));
  ASSERT_EQ(DecodeFramesWithPillow(still).frames.size(), 1u);
  RunOrFail(Batch() + " -o " + Quote(dir.File("from still.gif")) + " " + Quote(still));
  RunOrFail(Batch() + " --frames first -o " + Quote(dir.File("first.gif")) + " " + Quote(source));
  EXPECT_EQ(ReadBytes(dir.File("first.gif")), ReadBytes(dir.File("from still.gif")));
  RunOrFail(Batch() + " --frames all -o " + Quote(dir.File("all.gif")) + " " + Quote(source));
  RunOrFail(Batch() + " -o " + Quote(dir.File("default.gif")) + " " + Quote(source));
  EXPECT_EQ(ReadBytes(dir.File("all.gif")), ReadBytes(dir.File("default.gif")));
  EXPECT_EQ(DecodeFramesWithPillow(dir.File("all.gif")).frames.size(), 3u);

  // Formats that hold one picture: the first frame, with a note of why, and no note for --frames first.
  struct StillFormat {
    const char* extension;
    const char* why;
  };
  for (const StillFormat format : {StillFormat{"png", "this system's libpng writes no animated PNG (APNG)"},
                                   StillFormat{"webp", "a WebP output is a still picture"}}) {
    SCOPED_TRACE(format.extension);
    const std::string extension = format.extension;
    const CommandResult moving = BatchErrors("-o " + Quote(dir.File("moving." + extension)) + " " + Quote(source));
    EXPECT_EQ(moving.exitCode, 0);
    EXPECT_NE(moving.output.find(std::string(": only the first of its 3 frames is written: ") + format.why + "\n"),
              std::string::npos)
        << moving.output;
    RunOrFail(Batch() + " -o " + Quote(dir.File("still." + extension)) + " " + Quote(still));
    EXPECT_EQ(ReadBytes(dir.File("moving." + extension)), ReadBytes(dir.File("still." + extension)));
    EXPECT_EQ(BatchErrors("--frames first -o " + Quote(dir.File("first." + extension)) + " " + Quote(source)).output,
              "");
  }
  const CommandResult wrong = BatchErrors("--frames some -o " + Quote(dir.File("x.gif")) + " " + Quote(source));
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_NE(wrong.output.find("--frames: \"some\" is not one of all, first"), std::string::npos) << wrong.output;
}

// Cancel Transparency of a saved animation switches every frame's transparency off, and changes nothing
// but those flags.
TEST(AnimatedSave, CancelTransparencySwitchesEveryFrameOff) {
  TempDir dir;
  const std::string source = dir.File("moving.gif");
  WriteAnimation(source, MovingSquareFrames(24, 16, kWhite, 3), AnimationTool::kImageMagick, 10, 0);
  const std::string saved = dir.File("saved.gif");
  RunOrFail(Batch() + " -o " + Quote(saved) + " " + Quote(source));
  const std::vector<std::uint8_t> before = ReadBytes(saved);
  RunOrFail(Batch() + " --cancel-transparency " + Quote(saved));
  const std::vector<std::uint8_t> after = ReadBytes(saved);
  ASSERT_EQ(after.size(), before.size());
  int changed = 0;
  for (std::size_t at = 0; at < after.size(); ++at) changed += after[at] == before[at] ? 0 : 1;
  EXPECT_EQ(changed, 3);
  for (const PillowFrame& frame : DecodeFramesWithPillow(saved).frames) {
    for (const auto& pixel : frame.image.pixels) ASSERT_EQ(pixel[3], 255);
  }
  const CommandResult again = BatchErrors("--cancel-transparency " + Quote(saved));
  EXPECT_NE(again.output.find("has no transparency to cancel"), std::string::npos) << again.output;
}

}  // namespace
}  // namespace vitrello::testing
