// SPDX-License-Identifier: GPL-3.0-or-later
// The batch command writes byte for byte the file the window saves for the same image and choices: open,
// press on the background, for two colours a background button and a second press, Save As; as a GIF
// and as a PNG or a WebP.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "tests/gui/scripted_services.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {


struct IdentityCase {
  const char* name;
  const char* input;    // file name; its ending tells the window's GIF rule
  const char* make;     // shell command that writes IN from independent tools
  int x, y;             // the press; never 0,0, which QTest takes for the widget's centre
  int button;           // background button for a two-colour background, -1 for one colour
  const char* flatten;  // the same choice for the batch
};

// Writes IN with Pillow: a 40 x 24 checkerboard of palette entries 2 and 3 around a green rectangle.
const char* const kRepeatedPaletteChecker =
    "/usr/bin/python3 -c 'import sys; from PIL import Image\n"
    "im = Image.new(\"P\", (40, 24))\n"
    "im.putpalette([255, 0, 0, 0, 0, 255] * 2 + [34, 170, 68] + [v for i in range(5, 256) for v in (i, 0, 201)])\n"
    "im.putdata([4 if 14 <= x < 26 and 8 <= y < 16 else 2 + (x + y) % 2 for y in range(24) for x in range(40)])\n"
    "im.save(sys.argv[1], optimize=False)' IN";

const IdentityCase kCases[] = {
    {"FlatGifLogo", "logo.gif",
     "convert-im6.q16 -size 48x32 xc:'#3366cc' -fill '#cc2222' -draw 'rectangle 10,8 29,21' "
     "-fill '#22aa44' -draw 'rectangle 34,4 39,27' IN",
     2, 1, -1, nullptr},
    {"CheckerBmpMadeWhite", "checker.bmp",
     "convert-im6.q16 -size 48x32 pattern:gray50 +level-colors '#c8dcf0,#f0f0c8' -fill '#cc2222' "
     "-draw 'rectangle 10,8 29,21' ppm:- | ppmtobmp -quiet > IN",
     2, 1, 0, "white"},
    {"CheckerGifTakesTheNeighbourColour", "checker.GIF",
     "convert-im6.q16 -size 40x24 pattern:gray50 -fill '#2244cc' -draw 'circle 20,12 26,12' IN", 3, 2, 1,
     "neighbour"},
    {"PlasmaJpegMadeGrey", "plasma.jpg", "convert-im6.q16 -seed 7 -size 64x48 plasma:fractal -quality 85 IN", 5,
     5, 2, "grey"},
    // 256 palette entries; the checkerboard uses entries 2 (red) and 3 (blue), which repeat 0 and 1.
    {"RepeatedPaletteGifMadeBlack", "repeated.gif", kRepeatedPaletteChecker, 3, 2, 3, "black"},
    {"RepeatedPaletteGifTakesTheNeighbourColour", "repeated.gif", kRepeatedPaletteChecker, 4, 2, 1, "neighbour"},
    // Animations: every frame saved, each with the background buttons' colours and made transparent.
    {"AnimatedGifOnFlatBackground", "moving.gif",
     "convert-im6.q16 -delay 20 -size 40x24 xc:'#3366cc' -fill '#cc2222' -draw 'rectangle 4,4 12,12' "
     "\\( -clone 0 -fill '#3366cc' -draw 'rectangle 4,4 12,12' -fill '#22aa44' -draw 'rectangle 20,8 30,18' \\) "
     "-loop 0 -layers optimize IN",
     2, 1, -1, nullptr},
    {"AnimatedCheckerGifMadeWhite", "checker-moving.gif",
     "convert-im6.q16 -delay 30 \\( -size 40x24 pattern:gray50 -fill '#2244cc' -draw 'circle 12,12 16,12' \\) "
     "\\( -size 40x24 pattern:gray50 -fill '#cc2222' -draw 'circle 28,12 32,12' \\) IN",
     2, 1, 0, "white"},
    // Stored 48 x 32 with the EXIF orientation 8: shown upright, 32 x 48.
    {"PhotoJpegTurnedUpright", "photo.jpg",
     "/usr/bin/python3 -c 'import sys; from PIL import Image\n"
     "im = Image.new(\"RGB\", (48, 32), (51, 102, 204))\nim.paste((204, 34, 34), (0, 0, 16, 8))\n"
     "exif = Image.Exif()\nexif[0x0112] = 8\nim.save(sys.argv[1], quality=90, subsampling=0, exif=exif)' IN",
     20, 40, -1, nullptr},
};

void PrintTo(const IdentityCase& c, std::ostream* out) { *out << c.name; }

// Width and height of the picture as Pillow shows it, turned upright by its EXIF orientation.
std::string UprightSizeByPillow(const std::string& path) {
  return RunOrFail(std::string(kPython) + " -c 'import sys; from PIL import Image, ImageOps; "
                   "print(\"%d x %d\" % ImageOps.exif_transpose(Image.open(sys.argv[1])).size)' " + Quote(path));
}

class BatchIdentityTest : public ::testing::TestWithParam<IdentityCase> {
 protected:
  void Press(int x, int y) { QTest::mousePress(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(x, y)); }
  // Writes the case's input and opens it in the window; returns its path.
  std::string OpenInput(const IdentityCase& c) {
    std::string input = files.File(c.input);
    std::string make = c.make;
    make.replace(make.find("IN"), 2, Quote(input));
    RunOrFail(make);
    harness.dialogs.answers.push_back(QString::fromStdString(input));
    form.submenuopenClick();
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(harness.MessageTexts(), std::vector<QString>{});
    return input;
  }
  // The press of the case, with its background button and second press for two colours.
  void PressBackground(const IdentityCase& c) {
    if (c.button >= 0) {
      Press(c.x, c.y);
      ASSERT_EQ(form.state.MultiColorFlag, 1) << "the case needs a two-colour background";
      QTest::mouseClick(form.Backgroundbutton[c.button], Qt::LeftButton);
      ASSERT_EQ(harness.MessageTexts().back(), "Please click on the background again.");
    }
    harness.messages.answers = {kAnswerNo};  // the save question after a one-colour press
    Press(c.x, c.y);
    ASSERT_EQ(form.state.MultiColorFlag, 0);
    ASSERT_TRUE(form.mnuSaveAS->isEnabled());
  }
  // The batch's command line for the case, its options before `output`.
  static std::string BatchCommand(const IdentityCase& c, const std::string& options, const std::string& input,
                                  const std::string& output) {
    return Quote(BatchProgram()) + " --at " + std::to_string(c.x) + "," + std::to_string(c.y) +
           (c.flatten ? std::string(" --flatten ") + c.flatten : "") + options + " -o " + Quote(output) + " " +
           Quote(input) + " 2>&1";
  }

  TempDir files;
  WindowHarness harness;  // a fresh window: SourcePacked and SourceAspect come from this input alone
  GIFForm& form = harness.Form();
};

TEST_P(BatchIdentityTest, TheBatchWritesTheFileTheWindowSaves) {
  const IdentityCase& c = GetParam();
  const std::string input = OpenInput(c);
  ASSERT_EQ(harness.MessageTexts(), std::vector<QString>{});
  ASSERT_NO_FATAL_FAILURE(PressBackground(c));
  std::string windowGif = files.File("window.gif");
  harness.dialogs.answers.push_back(QString::fromStdString(windowGif));
  form.mnuSaveAS->trigger();
  ASSERT_TRUE(std::filesystem::exists(windowGif)) << harness.MessageTexts().back().toStdString();

  std::string batchGif = files.File("batch.gif");
  RunOrFail(BatchCommand(c, "", input, batchGif));

  std::vector<std::uint8_t> window = ReadBytes(windowGif);
  std::vector<std::uint8_t> batch = ReadBytes(batchGif);
  ASSERT_EQ(batch.size(), window.size());
  EXPECT_TRUE(batch == window) << "the files differ";
  // The picture is upright, and the pressed pixel is transparent, as Pillow reads the files.
  RgbaImage decoded = DecodeWithPillow(batchGif);
  EXPECT_EQ(std::to_string(decoded.width) + " x " + std::to_string(decoded.height) + "\n", UprightSizeByPillow(input));
  EXPECT_EQ(decoded.At(c.x, c.y)[3], 0);
  if (c.button >= 0) {
    EXPECT_EQ(decoded.At(c.x + 1, c.y)[3], 0) << "both colours of the background";
  }
  // An animation keeps every frame, each transparent where the first is.
  const PillowAnimation frames = DecodeFramesWithPillow(batchGif);
  EXPECT_EQ(frames.frames.size(), DecodeFramesWithPillow(input).frames.size());
  if (std::string(c.name).starts_with("Animated")) {
    EXPECT_EQ(frames.frames.size(), 2u);
  }
  for (const PillowFrame& frame : frames.frames) EXPECT_EQ(frame.image.At(c.x, c.y)[3], 0);
}

// The same for a PNG and a WebP, palette and smooth-edged, with the Similar Colors choices of the batch's
// options.
TEST_P(BatchIdentityTest, TheBatchWritesThePngAndTheWebpTheWindowSaves) {
  const IdentityCase& c = GetParam();
  form.state.SimilarColors = SimilarColors{4, true};  // before the open, which then keeps an entry free
  const std::string input = OpenInput(c);
  for (const std::string& extension : {std::string(".PNG"), std::string(".WebP")}) {
    for (bool smooth : {false, true}) {
      SCOPED_TRACE(extension + (smooth ? " smooth edges" : " palette"));
      if (smooth != form.mnuSmoothEdges->isChecked()) form.mnuSmoothEdges->trigger();
      ASSERT_EQ(form.state.SmoothEdges, smooth);
      if (!form.ViewHasPicture()) {
        harness.dialogs.answers.push_back(QString::fromStdString(input));
        form.submenuopenClick();
      }
      ASSERT_NO_FATAL_FAILURE(PressBackground(c));
      const std::string windowFile = files.File((smooth ? "window-smooth" : "window") + extension);
      harness.dialogs.answers.push_back(QString::fromStdString(windowFile));
      form.mnuSaveAS->trigger();
      ASSERT_TRUE(std::filesystem::exists(windowFile)) << harness.MessageTexts().back().toStdString();

      const std::string batchFile = files.File((smooth ? "batch-smooth" : "batch") + extension);
      RunOrFail(BatchCommand(c, std::string(" --fuzz 4 --connected") + (smooth ? " --smooth-edges" : ""), input,
                             batchFile));
      EXPECT_TRUE(ReadBytes(batchFile) == ReadBytes(windowFile)) << "the files differ";
      EXPECT_EQ(DecodeWithPillow(batchFile).At(c.x, c.y)[3], 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchIdentityTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<IdentityCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vitrello::testing
