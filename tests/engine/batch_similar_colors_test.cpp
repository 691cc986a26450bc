// SPDX-License-Identifier: GPL-3.0-or-later
// vitrello-batch's --fuzz, --connected and --transparent, and their auto: their usage errors, a JPEG logo
// with the background's colour inside it, what auto finds and -v reports, a photograph-like picture
// refused by --transparent auto, the colour names beside Pillow's, and the notes on what was taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "codecs/bmp_codec.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

namespace fs = std::filesystem;

class BatchSimilarColorsTest : public ::testing::Test {
 protected:
  // White "AB" in a red circle on white, as a lossless RGBA layer (the logo's coverage in its alpha)
  // and flattened on white as a JPEG of quality 85, both made by ImageMagick.
  void MakeLogoWithWhiteInside() {
    RunOrFail(std::string(kImageMagick) + " -size 240x160 xc:none -fill '#cc2222' -draw 'circle 120,80 120,20' " +
              "-fill white -font DejaVu-Sans-Bold -pointsize 44 -gravity center -annotate +0+0 AB " + Quote(layer));
    RunOrFail(std::string(kImageMagick) + " " + Quote(layer) + " -background white -flatten -quality 85 " +
              Quote(jpeg));
  }
  // The share of the layer's background (alpha 0) in per mille that the GIF makes transparent, and the
  // number of logo pixels (alpha 128 or more) it makes transparent.
  std::pair<int, int> Shares(const std::string& gif) {
    std::istringstream shares(SharesText(gif));
    std::pair<int, int> read{0, -1};
    shares >> read.first >> read.second;
    return read;
  }
  // The same as "BACKGROUND LOGO".
  std::string SharesText(const std::string& gif) {
    return RunOrFail(std::string(kPython) + " -c 'import sys; from PIL import Image\n"
                     "layer = Image.open(sys.argv[1]).convert(\"RGBA\").getdata()\n"
                     "out = Image.open(sys.argv[2]).convert(\"RGBA\").getdata()\n"
                     "bg = [o[3] == 0 for l, o in zip(layer, out) if l[3] == 0]\n"
                     "logo = [o[3] == 0 for l, o in zip(layer, out) if l[3] >= 128]\n"
                     "print(1000 * sum(bg) // len(bg), sum(logo))' " + Quote(layer) + " " + Quote(gif));
  }

  TempDir dir;
  std::string layer = dir.File("layer.png");
  std::string jpeg = dir.File("logo.jpg");
};

TEST_F(BatchSimilarColorsTest, UsageErrorsExitWithTwoAndSaySo) {
  const std::string in = dir.File("in.bmp");
  RunOrFail(std::string(kImageMagick) + " -size 8x8 xc:white BMP3:" + Quote(in));
  const std::string out = " -o " + Quote(dir.File("out.gif")) + " " + Quote(in);
  struct Case {
    std::string arguments;
    std::string says;  // in the first line
  };
  const std::vector<Case> cases = {
      {"--fuzz 101" + out, "--fuzz: \"101\" is not a tolerance from 0 to 100"},
      {"--fuzz -1" + out, "is not a tolerance from 0 to 100"},
      {"--fuzz 100.5%" + out, "is not a tolerance"},
      {"--fuzz five" + out, "is not a tolerance"},
      {"--fuzz=" + out, "is not a tolerance"},
      {"--fuzz" , "--fuzz needs a value"},
      {"--transparent nocolour" + out, "--transparent: \"nocolour\" is not a colour"},
      {"--transparent '#12345'" + out, "is not a colour"},
      {"--transparent 1,2" + out, "is not a colour"},
      {"--transparent 256,0,0" + out, "is not a colour"},
      {"--transparent 'rgb(256,0,0)'" + out, "--transparent: \"rgb(256,0,0)\" is not a colour"},
      {"--transparent 'rgb(1,2)'" + out, "is not a colour"},
      {"--transparent 'rgb(1,2,3,4)'" + out, "is not a colour"},
      {"--transparent 'rgb(1,2,3'" + out, "is not a colour"},
      {"--transparent 'rgb(1,2,3))'" + out, "is not a colour"},
      {"--transparent 'rgb (1,2,3)'" + out, "is not a colour"},
      {"--transparent 'rgba(1,2,3,1)'" + out, "is not a colour"},
      {"--transparent 'rgb(10%,0,0)'" + out, "is not a colour"},
      {"--transparent 'rgb(-0,0,0)'" + out, "is not a colour"},
      {"--transparent 'rgb(1.5,2,3)'" + out, "is not a colour"},
      {"--transparent 'rgb()'" + out, "is not a colour"},
      {"--transparent white --at 1,1" + out, "cannot be combined with --at"},
      {"--transparent white --flatten white" + out, "cannot be combined with --flatten"},
      {"--connected=yes" + out, "--connected takes no value"},
      {"--info 1,1 --fuzz 5 " + Quote(in), "--info cannot be combined with --fuzz"},
      {"--info 1,1 --connected " + Quote(in), "--info cannot be combined with --connected"},
      {"--cancel-transparency --transparent white " + Quote(in), "cannot be combined with --transparent"},
      {"--fuzz autos" + out, "--fuzz: \"autos\" is not a tolerance from 0 to 100 (a percentage such as 5 or 2.5) or auto"},
      {"--fuzz Auto" + out, "is not a tolerance"},
      {"--transparent automatic" + out, "--transparent: \"automatic\" is not a colour"},
      {"--transparent auto --at 1,1" + out, "--transparent picks the background by its colour; it cannot be combined "
                                            "with --at"},
      {"--transparent auto --flatten white" + out, "cannot be combined with --flatten"},
      {"--info 1,1 --fuzz auto " + Quote(in), "--info cannot be combined with --fuzz"},
      {"--info 1,1 --transparent auto " + Quote(in), "--info cannot be combined with --transparent"},
      {"--cancel-transparency --fuzz auto " + Quote(in), "cannot be combined with --fuzz"},
  };
  for (const Case& c : cases) {
    CommandResult result = BatchErrors(c.arguments);
    EXPECT_EQ(result.exitCode, 2) << c.arguments << "\n" << result.output;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << c.arguments << "\n" << result.output;
    EXPECT_NE(result.output.find("Try 'vitrello-batch --help'"), std::string::npos) << c.arguments;
  }
  EXPECT_FALSE(fs::exists(dir.File("out.gif")));
  for (const char* fuzz : {"0", "5", "5%", "2.5", "100", "auto", "auto --transparent auto", "5 --transparent=auto"}) {
    EXPECT_EQ(BatchErrors(std::string("--force --fuzz ") + fuzz + out).exitCode, 0) << fuzz;
  }
}

// The connected background at a tolerance takes the JPEG's near-white halo and leaves the white inside
// the logo; the same tolerance over the whole picture takes the inner white too.
TEST_F(BatchSimilarColorsTest, TheConnectedBackgroundOfAJpegLogoLeavesTheWhiteInsideIt) {
  MakeLogoWithWhiteInside();
  const std::string exact = dir.File("exact.gif");
  const std::string connected = dir.File("connected.gif");
  const std::string everywhere = dir.File("everywhere.gif");
  const std::string byColour = dir.File("by-colour.gif");
  RunOrFail(Batch() + " -o " + Quote(exact) + " " + Quote(jpeg));
  RunOrFail(Batch() + " --fuzz 10 --connected -o " + Quote(connected) + " " + Quote(jpeg) + " 2>/dev/null");
  RunOrFail(Batch() + " --fuzz 10 -o " + Quote(everywhere) + " " + Quote(jpeg));
  RunOrFail(Batch() + " --transparent white --fuzz 10 --connected -o " + Quote(byColour) + " " + Quote(jpeg) +
            " 2>/dev/null");

  EXPECT_LT(Shares(exact).first, 900) << "the JPEG's specks stay opaque at 0 %";
  const auto [background, logoLost] = Shares(connected);
  EXPECT_GE(background, 995);
  EXPECT_EQ(logoLost, 0);
  const auto [everywhereBackground, everywhereLost] = Shares(everywhere);
  EXPECT_GE(everywhereBackground, 995);
  EXPECT_GT(everywhereLost, 500) << "the white inside the logo";
  // The background touches every edge: filled from the edge, it is the background filled from 0,0.
  EXPECT_EQ(ReadBytes(byColour), ReadBytes(connected));
}

// --transparent auto --fuzz auto finds the white background, its tolerance and that only the connected
// background goes, and -v says so; the background's share and the logo as with the best setting.
TEST_F(BatchSimilarColorsTest, AutoFindsTheBackgroundItsToleranceAndTheConnectedChoice) {
  MakeLogoWithWhiteInside();
  const std::string out = dir.File("out.gif");
  const CommandResult result = BatchErrors("-v --transparent auto --fuzz auto -o " + Quote(out) + " " + Quote(jpeg));
  EXPECT_EQ(result.exitCode, 0) << result.output;
  const std::string line = "vitrello-batch: " + jpeg + ": " + out + " (background #ffffff, 100.0 % of the border; " +
                           "tolerance ";
  const std::size_t at = result.output.find(line);
  ASSERT_NE(at, std::string::npos) << result.output;
  double tolerance = 0;
  std::istringstream(result.output.substr(at + line.size())) >> tolerance;
  EXPECT_GT(tolerance, 10) << result.output;
  EXPECT_NE(result.output.find(" %, only the connected background)\n", at), std::string::npos) << result.output;
  const auto [background, logoLost] = Shares(out);
  EXPECT_GE(background, 995);
  EXPECT_EQ(logoLost, 0);

  // Without -v nothing but notes; --fuzz auto at 0,0 takes the same tolerance.
  const std::string pressed = dir.File("pressed.gif");
  const CommandResult quiet = BatchErrors("--fuzz auto -o " + Quote(pressed) + " " + Quote(jpeg));
  EXPECT_EQ(quiet.output.find("tolerance"), std::string::npos) << quiet.output;
  EXPECT_EQ(ReadBytes(pressed), ReadBytes(out));
}

// --fuzz auto --connected: the tolerance found, the connected background given; --transparent auto alone
// takes the exact colour of most of the border.
TEST_F(BatchSimilarColorsTest, AutoKeepsWhatIsGiven) {
  const std::string ring = dir.File("ring.bmp");
  RunOrFail(std::string(kImageMagick) + " -size 80x60 xc:white -fill none -stroke '#1b998b' -strokewidth 3 " +
            "-draw 'circle 40,30 40,8' BMP3:" + Quote(ring));
  const std::string out = dir.File("out.gif");
  CommandResult result = BatchErrors("-v --fuzz auto -o " + Quote(out) + " " + Quote(ring));
  EXPECT_NE(result.output.find(" %, the whole picture)"), std::string::npos) << result.output;
  EXPECT_EQ(DecodeWithPillow(out).At(40, 30)[3], 0) << "the ring's inside";
  result = BatchErrors("-v -f --fuzz auto --connected -o " + Quote(out) + " " + Quote(ring));
  EXPECT_NE(result.output.find(" %, only the connected background)"), std::string::npos) << result.output;
  EXPECT_EQ(DecodeWithPillow(out).At(40, 30)[3], 255) << "the ring's inside";
  result = BatchErrors("-v -f --transparent auto -o " + Quote(out) + " " + Quote(ring));
  EXPECT_EQ(result.output, "vitrello-batch: " + ring + ": " + out + " (background #ffffff, 100.0 % of the border)\n");
}

// A photograph-like picture has no background: --transparent auto refuses it in one line, with or
// without --fuzz auto, and writes nothing; the other files go on.
TEST_F(BatchSimilarColorsTest, APictureWithoutABackgroundIsRefusedInOneLine) {
  const std::string photo = dir.File("photo.jpg");
  RunOrFail(std::string(kImageMagick) + " -seed 3 -size 160x120 plasma:fractal -blur 0x1 -quality 90 " + Quote(photo));
  MakeLogoWithWhiteInside();
  const std::string folder = dir.File("out");
  for (const char* fuzz : {"", "--fuzz auto "}) {
    const CommandResult result = BatchErrors(std::string("-f --transparent auto ") + fuzz + "--out-dir " +
                                             Quote(folder) + " " + Quote(photo) + " " + Quote(jpeg));
    EXPECT_EQ(result.exitCode, 1) << result.output;
    const std::string line = "vitrello-batch: " + photo + ": --transparent auto: no colour covers half of the "
                             "picture's border (the most common, #";
    EXPECT_EQ(result.output.rfind(line, 0), 0u) << result.output;
    EXPECT_NE(result.output.find("); name the background with --transparent COLOUR or --at X,Y\n"), std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find(photo, line.size()), std::string::npos) << "one line: " << result.output;
    EXPECT_FALSE(fs::exists(folder + "/photo.gif"));
    EXPECT_TRUE(fs::exists(folder + "/logo.gif"));
  }
}

TEST_F(BatchSimilarColorsTest, KeepingAnEntryFreeForTheConnectedChoiceIsReported) {
  // 256 different colours, each used: white at 0 as the background, the others in a row below it.
  std::vector<Rgb> palette{Rgb{255, 255, 255}};
  for (int i = 1; i < 256; ++i) palette.push_back(Rgb{static_cast<std::uint8_t>(i), 40, static_cast<std::uint8_t>(255 - i)});
  std::vector<std::uint8_t> pixels(256 * 3, 0);
  for (int i = 0; i < 256; ++i) pixels[256 + i] = static_cast<std::uint8_t>(i);
  const std::string full = dir.File("full.bmp");
  WriteBytes(full, EncodeBmp(Paletted(256, 3, palette, pixels)));
  const CommandResult result = BatchErrors("--connected -o " + Quote(dir.File("out.gif")) + " " + Quote(full));
  EXPECT_EQ(result.exitCode, 0);
  const std::string note = "vitrello-batch: " + full + ": its two nearest colours were merged at the open (index ";
  EXPECT_EQ(result.output.rfind(note, 0), 0u) << result.output;
  // -v reports the file's success as well, after its note.
  const CommandResult verbose = BatchErrors("-v -f --connected -o " + Quote(dir.File("out.gif")) + " " + Quote(full));
  EXPECT_EQ(verbose.output.rfind(note, 0), 0u) << verbose.output;
  EXPECT_NE(verbose.output.find("\nvitrello-batch: " + full + ": " + dir.File("out.gif") + "\n"), std::string::npos)
      << verbose.output;
}

// Every colour name takes exactly the pixels of the colour Pillow gives that name, without a note.
TEST_F(BatchSimilarColorsTest, ColourNamesAreTheColoursPillowNames) {
  const std::string picture = dir.File("names.bmp");
  const std::string names = dir.File("names.txt");
  RunOrFail(std::string(kPython) + " -c 'import sys; from PIL import Image, ImageColor\n"
            "names = sorted(ImageColor.colormap)\n"
            "open(sys.argv[2], \"w\").write(\"\\n\".join(names) + \"\\n\")\n"
            "im = Image.new(\"RGB\", (len(names), 2))\n"
            "im.putdata([ImageColor.getrgb(n) for n in names] * 2)\n"
            "im.save(sys.argv[1])' " + Quote(picture) + " " + Quote(names));
  const std::string out = dir.File("out");
  fs::create_directory(out);
  const CommandResult runs = vitrello::testing::Run(
      "while read name; do " + Batch() + " --transparent \"$name\" -o " + Quote(out) + "/\"$name\".gif " +
      Quote(picture) + " || echo \"failed: $name\"; done < " + Quote(names) + " 2>&1");
  EXPECT_EQ(runs.output, "");
  const std::string checked = RunOrFail(
      std::string(kPython) + " -c 'import sys; from PIL import Image, ImageColor\n"
      "bad = []\n"
      "src = list(Image.open(sys.argv[1]).convert(\"RGB\").getdata())\n"
      "for name in open(sys.argv[2]).read().split():\n"
      "  out = list(Image.open(sys.argv[3] + \"/\" + name + \".gif\").convert(\"RGBA\").getdata())\n"
      "  want = ImageColor.getrgb(name)\n"
      "  if [o[3] == 0 for o in out] != [s == want for s in src]: bad.append(name)\n"
      "print(len(src) // 2, bad)' " + Quote(picture) + " " + Quote(names) + " " + Quote(out));
  EXPECT_EQ(checked, "148 []\n");
}

// A colour may be named in each spelling that CSS and ImageMagick know: the pixels of that colour become
// transparent, and no note says that another colour was taken.
TEST_F(BatchSimilarColorsTest, EachSpellingOfAColourTakesThatColour) {
  const std::string in = dir.File("in.bmp");
  RunOrFail(std::string(kImageMagick) + " -size 8x6 xc:white -fill '#cc2222' -draw 'rectangle 2,2 5,3' BMP3:" +
            Quote(in));
  struct Case {
    const char* colour;
    bool red;  // else white
  };
  const Case cases[] = {
      {"white", false},           {"'#ffffff'", false},          {"'#FFF'", false},
      {"255,255,255", false},     {"'rgb(255,255,255)'", false}, {"'rgb( 255 , 255 ,255 )'", false},
      {"'RGB(255,255,255)'", false}, {"'#cc2222'", true},        {"'rgb(204,34,34)'", true},
      {"'Rgb(204, 34, 34)'", true},
  };
  for (const Case& c : cases) {
    const std::string out = dir.File("out.gif");
    const CommandResult result =
        BatchErrors(std::string("--force --transparent ") + c.colour + " -o " + Quote(out) + " " + Quote(in));
    EXPECT_EQ(result.exitCode, 0) << c.colour << "\n" << result.output;
    EXPECT_EQ(result.output, "") << c.colour;
    const RgbaImage saved = DecodeWithPillow(out);
    EXPECT_EQ(saved.At(0, 0)[3], c.red ? 255 : 0) << c.colour;
    EXPECT_EQ(saved.At(3, 2)[3], c.red ? 0 : 255) << c.colour;
  }
}

TEST_F(BatchSimilarColorsTest, AColourThePictureLacksTakesTheNearestAndSaysSo) {
  const std::string in = dir.File("in.bmp");
  RunOrFail(std::string(kImageMagick) + " -size 8x6 xc:white -fill '#cc2222' -draw 'rectangle 2,2 5,3' BMP3:" +
            Quote(in));
  for (const char* colour : {"'#fefefe'", "254,254,254"}) {
    const std::string out = dir.File("out.gif");
    const CommandResult result = BatchErrors(std::string("--force --transparent ") + colour + " -o " + Quote(out) +
                                             " " + Quote(in));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "vitrello-batch: " + in +
                                 ": the picture has no #fefefe; the nearest colour it uses, #ffffff (index 0), is "
                                 "transparent\n");
    const RgbaImage saved = DecodeWithPillow(out);
    EXPECT_EQ(saved.At(0, 0)[3], 0);
    EXPECT_EQ(saved.At(3, 2), (std::array<int, 4>{0xCC, 0x22, 0x22, 255}));
  }
}

}  // namespace
}  // namespace vitrello::testing
