// SPDX-License-Identifier: GPL-3.0-or-later
// vitrello-batch writing PNG and WebP: -o OUT.png, -o OUT.webp, --png, --webp and --smooth-edges with
// --out-dir and standard output, their usage errors, and what Pillow reads from the files: the palette PNG
// transparent where the GIF is, the smooth-edge PNG's edge close to the logo's master on a black page, the
// WebP the PNG's pixels; and the note on an animated WebP of which only the first frame is converted.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

namespace fs = std::filesystem;

// The colour type byte of a PNG's IHDR: 3 palette, 6 RGBA; -1 for what is no PNG, 100 for a lossless
// WebP.
constexpr int kLosslessWebp = 100;
int ColorType(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  const std::vector<std::uint8_t> signature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() >= 16 && std::string(bytes.begin(), bytes.begin() + 4) == "RIFF" &&
      std::string(bytes.begin() + 8, bytes.begin() + 16) == "WEBPVP8L") {
    return kLosslessWebp;
  }
  if (bytes.size() < 26 || !std::equal(signature.begin(), signature.end(), bytes.begin())) return -1;
  return bytes[25];
}

class BatchPngTest : public ::testing::Test {
 protected:
  // An anti-aliased logo drawn by ImageMagick: its lossless RGBA master and the master flattened on
  // white as a PNG.
  void MakeLogo() {
    RunOrFail(std::string(kImageMagick) + " -size 160x100 xc:none -fill '#1f4e9c' " +
              "-draw 'roundrectangle 10,10 70,90 12,12' -fill '#f28c28' -draw 'circle 115,50 115,15' " +
              Quote(master));
    RunOrFail(std::string(kImageMagick) + " " + Quote(master) + " -background white -flatten -alpha off PNG24:" +
              Quote(logo));
  }
  // "EDGE OPAQUE": the mean difference (0-255) over the master's edge pixels (alpha 1-254) between the
  // file and the master, each composited over black; and the per mille of the master's opaque pixels
  // that the file keeps fully opaque.
  std::string OverBlack(const std::string& file) {
    return RunOrFail(std::string(kPython) + " -c 'import sys; from PIL import Image\n"
                     "m = Image.open(sys.argv[1]).convert(\"RGBA\").getdata()\n"
                     "f = Image.open(sys.argv[2]).convert(\"RGBA\").getdata()\n"
                     "shown = lambda p: [c * p[3] / 255 for c in p[:3]]\n"
                     "edge = [(a, b) for a, b in zip(m, f) if 0 < a[3] < 255]\n"
                     "error = sum(abs(x - y) for a, b in edge for x, y in zip(shown(a), shown(b))) / (3 * len(edge))\n"
                     "opaque = [b[3] == 255 for a, b in zip(m, f) if a[3] == 255]\n"
                     "print(round(error), 1000 * sum(opaque) // len(opaque))' " +
                     Quote(master) + " " + Quote(file));
  }

  TempDir dir;
  std::string master = dir.File("master.png");
  std::string logo = dir.File("logo.png");
};

TEST_F(BatchPngTest, UsageErrorsExitWithTwoAndSaySo) {
  MakeLogo();
  const std::string in = " " + Quote(logo);
  const std::string gif = dir.File("out.gif");
  struct Case {
    std::string arguments;
    std::string says;  // the first line
  };
  const std::vector<Case> cases = {
      {"--png -o " + Quote(gif) + in, "--png writes PNG; -o: \"" + gif + "\" does not end in .png"},
      {"--smooth-edges -o out.GIF" + in,
       "--smooth-edges writes PNG or WebP; -o: \"out.GIF\" does not end in .png or .webp"},
      {"--webp -o out.png" + in, "--webp writes WebP; -o: \"out.png\" does not end in .webp"},
      {"--webp --smooth-edges -o out.png" + in, "--webp writes WebP; -o: \"out.png\" does not end in .webp"},
      {"--png -o out.webp" + in, "--png writes PNG; -o: \"out.webp\" does not end in .png"},
      {"--png --webp -o out.webp" + in, "--png and --webp cannot be combined"},
      {"-o out.bmp" + in, "-o: \"out.bmp\" does not end in .gif, .png or .webp"},
      {"--png" + in, "name the output: -o OUT.gif, -o OUT.png, -o OUT.webp or --out-dir DIR"},
      {"--png=yes -o out.png" + in, "--png takes no value"},
      {"--info 1,1 --png" + in, "--info cannot be combined with --png"},
      {"--cancel-transparency --smooth-edges" + in, "--cancel-transparency cannot be combined with --smooth-edges"},
      {"--info 1,1 --webp" + in, "--info cannot be combined with --webp"},
  };
  for (const Case& c : cases) {
    const CommandResult result = BatchErrors(c.arguments);
    EXPECT_EQ(result.exitCode, 2) << c.arguments;
    EXPECT_EQ(result.output.substr(0, result.output.find('\n')), "vitrello-batch: " + c.says) << c.arguments;
  }
  EXPECT_FALSE(fs::exists(gif));
}

TEST_F(BatchPngTest, AnOutputEndingInPngIsAPalettePngTransparentWhereTheGifIs) {
  MakeLogo();
  for (const std::string choices : {"", "--fuzz 5 --connected", "--transparent white --fuzz 3"}) {
    SCOPED_TRACE(choices);
    const std::string gif = dir.File("out.gif");
    const std::string png = dir.File("out.PNG");
    RunOrFail(Batch() + " --force " + choices + " -o " + Quote(gif) + " " + Quote(logo));
    RunOrFail(Batch() + " --force " + choices + " -o " + Quote(png) + " " + Quote(logo));
    EXPECT_EQ(ColorType(png), 3);
    const RgbaImage fromGif = DecodeWithPillow(gif);
    const RgbaImage fromPng = DecodeWithPillow(png);
    EXPECT_GE(fromPng.transparentIndex, 0);
    EXPECT_EQ(fromPng.transparentIndex, fromGif.transparentIndex);
    EXPECT_EQ(fromPng.pixels, fromGif.pixels);
    EXPECT_EQ(fromPng.At(0, 0)[3], 0);
  }
}

TEST_F(BatchPngTest, PngAndSmoothEdgesNameTheOutputsInTheFolderPng) {
  MakeLogo();
  const std::string second = dir.File("second.bmp");
  RunOrFail(std::string(kImageMagick) + " " + Quote(logo) + " BMP3:" + Quote(second));
  struct Case {
    std::string option;
    std::string extension;
    int colorType;  // of the outputs; 0 for GIF
  };
  for (const Case& c : std::vector<Case>{{"", ".gif", 0},
                                         {"--png", ".png", 3},
                                         {"--pn", ".png", 3},
                                         {"--smooth-edges", ".png", 6},
                                         {"--sm", ".png", 6},
                                         {"--webp", ".webp", kLosslessWebp},
                                         {"--we --smooth-edges", ".webp", kLosslessWebp}}) {
    SCOPED_TRACE(c.option);
    const std::string folder = dir.File("web" + c.option);
    const std::string log =
        RunOrFail(Batch() + " -v " + c.option + " --out-dir " + Quote(folder) + " " + Quote(logo) + " " +
                  Quote(second) + " 2>&1");
    for (const std::string name : {"logo", "second"}) {
      const std::string out = (fs::path(folder) / (name + c.extension)).string();
      ASSERT_TRUE(fs::exists(out)) << log;
      EXPECT_NE(log.find(": " + out + "\n"), std::string::npos) << log;
      if (c.colorType) {
        EXPECT_EQ(ColorType(out), c.colorType);
      } else {
        EXPECT_EQ(ColorType(out), -1);
      }
      EXPECT_EQ(DecodeWithPillow(out).At(0, 0)[3], 0);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  }
}

TEST_F(BatchPngTest, SmoothEdgesTakeTheBackgroundOutOfTheEdgeAndKeepTheLogoOpaque) {
  MakeLogo();
  const std::string smooth = dir.File("smooth.png");
  const std::string gif = dir.File("hard.gif");
  RunOrFail(Batch() + " --smooth-edges -o " + Quote(smooth) + " " + Quote(logo));
  RunOrFail(Batch() + " -o " + Quote(gif) + " " + Quote(logo));
  EXPECT_EQ(ColorType(smooth), 6);
  int smoothError = 0;
  int smoothKept = 0;
  std::istringstream(OverBlack(smooth)) >> smoothError >> smoothKept;
  int gifError = 0;
  int gifKept = 0;
  std::istringstream(OverBlack(gif)) >> gifError >> gifKept;
  EXPECT_LE(smoothError, 3);
  EXPECT_GE(gifError, 40) << "the GIF's edge keeps the white it was drawn on";
  EXPECT_GE(smoothKept, 990);
  EXPECT_EQ(gifKept, 1000);
  const RgbaImage decoded = DecodeWithPillow(smooth);
  EXPECT_EQ(decoded.At(0, 0)[3], 0);
  EXPECT_EQ(decoded.At(40, 50), (std::array<int, 4>{0x1f, 0x4e, 0x9c, 255}));
}

TEST_F(BatchPngTest, StandardOutputGetsThePngOrWebpThatTheFileWouldHold) {
  MakeLogo();
  struct Case {
    std::string options;
    std::string extension;
    int colorType;
  };
  for (const Case& c : std::vector<Case>{{"--png", ".png", 3},
                                         {"--smooth-edges", ".png", 6},
                                         {"--webp", ".webp", kLosslessWebp},
                                         {"--webp --smooth-edges", ".webp", kLosslessWebp}}) {
    SCOPED_TRACE(c.options);
    const std::string file = dir.File("file" + c.extension);
    const std::string streamed = dir.File("streamed" + c.extension);
    RunOrFail(Batch() + " -f " + c.options + " -o " + Quote(file) + " " + Quote(logo));
    RunOrFail(Batch() + " " + c.options + " -o - - < " + Quote(logo) + " > " + Quote(streamed));
    EXPECT_EQ(ReadBytes(streamed), ReadBytes(file));
    EXPECT_EQ(ColorType(streamed), c.colorType);
  }
}

// -o OUT.webp, and --webp beside --png: the WebP holds the pixels of the PNG of the same choices, the
// colours under its transparent pixels too, as Pillow and dwebp read them.
TEST_F(BatchPngTest, AWebpOutputHasThePixelsOfThePngOfTheSameChoices) {
  MakeLogo();
  for (const std::string choices : {"", "--fuzz 5 --connected", "--transparent white --fuzz 3", "--smooth-edges"}) {
    SCOPED_TRACE(choices);
    const std::string png = dir.File("out.png");
    const std::string webp = dir.File("out.WEBP");
    RunOrFail(Batch() + " --force " + choices + " -o " + Quote(png) + " " + Quote(logo));
    RunOrFail(Batch() + " --force " + choices + " -o " + Quote(webp) + " " + Quote(logo));
    EXPECT_EQ(ColorType(webp), kLosslessWebp);
    const RgbaImage fromPng = DecodeWithPillow(png);
    EXPECT_EQ(DecodeWithPillow(webp).pixels, fromPng.pixels);
    EXPECT_EQ(DecodeWithDwebp(webp).pixels, fromPng.pixels);
    EXPECT_EQ(fromPng.At(0, 0)[3], 0);
    EXPECT_LT(ReadBytes(webp).size(), ReadBytes(png).size());
  }
}

// An animated WebP converts its first frame, and a note says so; a still one has none, and -q or
// --frames first drops it.
TEST_F(BatchPngTest, AnAnimatedWebpConvertsItsFirstFrameWithANote) {
  MakeLogo();
  const std::string second = dir.File("second.png");
  const std::string animation = dir.File("animation.webp");
  RunOrFail(std::string(kImageMagick) + " " + Quote(logo) + " -negate " + Quote(second));
  RunOrFail("img2webp -lossless " + Quote(logo) + " " + Quote(second) + " " + Quote(logo) + " -o " +
            Quote(animation) + " 2>/dev/null");
  const std::string out = dir.File("first.png");
  const CommandResult result = BatchErrors("-o " + Quote(out) + " " + Quote(animation));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "vitrello-batch: " + animation +
                               ": an animated WebP of 3 frames; only its first frame is converted\n");
  // The first frame is the logo itself, lossless: its output is the logo's.
  const std::string fromLogo = dir.File("logo-out.png");
  RunOrFail(Batch() + " -o " + Quote(fromLogo) + " " + Quote(logo));
  EXPECT_EQ(DecodeWithPillow(out).pixels, DecodeWithPillow(fromLogo).pixels);
  EXPECT_EQ(DecodeWithPillow(out).At(0, 0)[3], 0);
  const std::string still = dir.File("still.webp");
  RunOrFail("cwebp -quiet -lossless " + Quote(logo) + " -o " + Quote(still));
  EXPECT_EQ(BatchErrors("-o " + Quote(dir.File("still.png")) + " " + Quote(still)).output, "");
  EXPECT_EQ(BatchErrors("-q -o " + Quote(dir.File("quiet.png")) + " " + Quote(animation)).output, "");
  // --frames first asks for the first frame alone: no note. A GIF output is a still picture, with this
  // note alone.
  EXPECT_EQ(BatchErrors("--frames first -o " + Quote(dir.File("asked.png")) + " " + Quote(animation)).output, "");
  EXPECT_EQ(ReadBytes(dir.File("asked.png")), ReadBytes(out));
  const std::string gif = dir.File("first.gif");
  EXPECT_EQ(BatchErrors("-o " + Quote(gif) + " " + Quote(animation)).output, result.output);
  EXPECT_EQ(DecodeFramesWithPillow(gif).frames.size(), 1u);
}

}  // namespace
}  // namespace vitrello::testing
