// SPDX-License-Identifier: GPL-3.0-or-later
// vitrello-batch writing PNG: -o OUT.png, --png and --smooth-edges with --out-dir and standard output,
// their usage errors, and what Pillow reads from the files: the palette PNG transparent where the GIF
// is, the smooth-edge PNG's edge close to the logo's master on a black page.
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

std::string Batch() { return Quote(BatchProgram()); }

// The colour type byte of a PNG's IHDR: 3 palette, 6 RGBA; -1 for what is no PNG.
int ColorType(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  const std::vector<std::uint8_t> signature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() < 26 || !std::equal(signature.begin(), signature.end(), bytes.begin())) return -1;
  return bytes[25];
}

class BatchPngTest : public ::testing::Test {
 protected:
  CommandResult BatchErrors(const std::string& arguments) {
    return vitrello::testing::Run(Batch() + " " + arguments + " 2>&1 >/dev/null");
  }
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
      {"--smooth-edges -o out.GIF" + in, "--smooth-edges writes PNG; -o: \"out.GIF\" does not end in .png"},
      {"-o out.bmp" + in, "-o: \"out.bmp\" does not end in .gif or .png"},
      {"--png" + in, "name the output: -o OUT.gif, -o OUT.png or --out-dir DIR"},
      {"--png=yes -o out.png" + in, "--png takes no value"},
      {"--info 1,1 --png" + in, "--info cannot be combined with --png"},
      {"--cancel-transparency --smooth-edges" + in, "--cancel-transparency cannot be combined with --smooth-edges"},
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
  for (const Case& c : std::vector<Case>{{"", ".gif", 0}, {"--png", ".png", 3}, {"--pn", ".png", 3},
                                         {"--smooth-edges", ".png", 6}, {"--sm", ".png", 6}}) {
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

TEST_F(BatchPngTest, StandardOutputGetsThePngThatTheFileWouldHold) {
  MakeLogo();
  for (const std::string option : {"--png", "--smooth-edges"}) {
    SCOPED_TRACE(option);
    const std::string file = dir.File("file" + option + ".png");
    const std::string streamed = dir.File("streamed" + option + ".png");
    RunOrFail(Batch() + " " + option + " -o " + Quote(file) + " " + Quote(logo));
    RunOrFail(Batch() + " " + option + " -o - - < " + Quote(logo) + " > " + Quote(streamed));
    EXPECT_EQ(ReadBytes(streamed), ReadBytes(file));
    EXPECT_EQ(ColorType(streamed), option == std::string("--png") ? 3 : 6);
  }
}

TEST_F(BatchPngTest, HelpNamesThePngOptionsAndTheManualDescribesThem) {
  const std::string help = RunOrFail(Batch() + " --help");
  for (const char* words : {"--png", "--smooth-edges", "-o, --output OUT.gif|OUT.png"}) {
    EXPECT_NE(help.find(words), std::string::npos) << words;
  }
  const std::vector<std::uint8_t> bytes = ReadBytes(SourceFile("man/vitrello-batch.txt"));
  const std::string manual(bytes.begin(), bytes.end());
  for (const char* words : {"--smooth-edges", "Options > Smooth Edges (PNG)", "tRNS chunk"}) {
    EXPECT_NE(manual.find(words), std::string::npos) << words;
  }
}

}  // namespace
}  // namespace vitrello::testing
