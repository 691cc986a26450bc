// SPDX-License-Identifier: GPL-3.0-or-later
// The main road end to end, from files made by independent tools: open, press on the background, make
// it one colour if needed, save as GIF; the saved file is then decoded by Pillow and shown by Chromium.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "tests/gui/scripted_services.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {


// 48 x 32: a red square and a green bar on `background(x, y)`.
Image Logo(auto background) {
  Image image;
  image.width = 48;
  image.height = 32;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      Rgb c = background(x, y);
      if (x >= 10 && x < 30 && y >= 8 && y < 22) c = kLogoRed;
      if (x >= 34 && x < 40 && y >= 4 && y < 28) c = kLogoGreen;
      image.pixels.insert(image.pixels.end(), {c.red, c.green, c.blue});
    }
  }
  return image;
}

bool IsLogo(int x, int y) {
  return (x >= 10 && x < 30 && y >= 8 && y < 22) || (x >= 34 && x < 40 && y >= 4 && y < 28);
}

class MainRoadTest : public ::testing::Test {
 protected:
  void OpenFile(const std::string& path) {
    harness.dialogs.answers.push_back(QString::fromStdString(path));
    form.submenuopenClick();
    form.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(harness.MessageTexts(), std::vector<QString>{});
  }
  // A press on pixel (x, y); QTest takes (0, 0) for the widget's centre, so it is not pressed here.
  void Press(int x, int y) {
    ASSERT_FALSE(x == 0 && y == 0);
    QTest::mousePress(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
  }
  void SaveAs(const std::string& path) {
    harness.dialogs.answers.push_back(QString::fromStdString(path));
    form.mnuSaveAS->trigger();
  }

  // Every background pixel of the saved file is transparent, every logo pixel keeps its colour.
  void ExpectTransparentBackground(const std::string& gif, const Image& source) {
    RgbaImage saved = DecodeWithPillow(gif);
    ASSERT_EQ(saved.width, source.width);
    ASSERT_EQ(saved.height, source.height);
    EXPECT_GE(saved.transparentIndex, 0);
    for (int y = 0; y < saved.height; ++y) {
      for (int x = 0; x < saved.width; ++x) {
        const auto& p = saved.At(x, y);
        if (IsLogo(x, y)) {
          Rgb want = source.PixelColor(x, y);
          ASSERT_EQ(p[3], 255) << x << "," << y;
          ASSERT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{want.red, want.green, want.blue}))
              << x << "," << y;
        } else {
          ASSERT_EQ(p[3], 0) << "background pixel " << x << "," << y << " is not transparent";
        }
      }
    }
  }

  TempDir files;
  WindowHarness harness;
  GIFForm& form = harness.Form();
};

TEST_F(MainRoadTest, AFlatBackgroundBecomesTransparentAndChromiumShowsThePageThrough) {
  Image source = Logo([](int, int) { return Rgb{51, 102, 204}; });
  WriteBytes(files.File("logo.ppm"), EncodePpm(source));
  RunOrFail(std::string(kImageMagick) + " " + Quote(files.File("logo.ppm")) + " " + Quote(files.File("logo.gif")));
  OpenFile(files.File("logo.gif"));

  harness.messages.answers = {kAnswerNo};
  Press(2, 1);
  ASSERT_EQ(form.state.MultiColorFlag, 0);
  ASSERT_TRUE(form.mnuSaveAS->isEnabled());
  std::string saved = files.File("web.gif");
  SaveAs(saved);
  ASSERT_EQ(harness.messages.shown.size(), 1u);  // the save question only
  EXPECT_EQ(form.Instructions->text(),
            "The image has been saved as " + QString::fromStdString(saved) +
                ".  View the effect in web browser.  If not transparent, repeat the process but use the " +
                QString::fromStdString(saved) + " (not the original) file.");
  ExpectTransparentBackground(saved, source);

  // Over a magenta page, the background shows magenta and the logo its own colours.
  std::string page = files.File("page.html");
  std::string html = "<html><body style='margin:0;background:#ff00ff'><img src='web.gif' "
                     "style='display:block;image-rendering:pixelated'></body></html>";
  WriteBytes(page, std::vector<std::uint8_t>(html.begin(), html.end()));
  std::string shot = files.File("shot.png");
  RenderPageWithChromium(page, shot, 120, 80);
  RgbaImage screen = DecodeWithPillow(shot);
  ASSERT_GE(screen.width, 48);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 48; ++x) {
      Rgb want = IsLogo(x, y) ? source.PixelColor(x, y) : Rgb{255, 0, 255};
      const auto& p = screen.At(x, y);
      ASSERT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{want.red, want.green, want.blue}))
          << x << "," << y;
    }
  }
}

TEST_F(MainRoadTest, ATwoColourBackgroundIsMadeWhiteThenTransparent) {
  Image source = Logo([](int x, int y) { return (x + y) % 2 ? Rgb{240, 240, 200} : Rgb{200, 220, 240}; });
  WriteBytes(files.File("checker.ppm"), EncodePpm(source));
  RunOrFail("ppmtobmp -quiet " + Quote(files.File("checker.ppm")) + " > " + Quote(files.File("checker.bmp")));
  OpenFile(files.File("checker.bmp"));

  Press(2, 1);
  ASSERT_EQ(form.state.MultiColorFlag, 1);
  ASSERT_EQ(harness.MessageTexts().back(),
            "You MUST change the background to a single color.  Choose a button in the Background Frame.");
  QTest::mouseClick(form.Backgroundbutton[0], Qt::LeftButton);
  ASSERT_EQ(harness.MessageTexts().back(), "Please click on the background again.");
  harness.messages.answers = {kAnswerNo};
  Press(1, 0);
  ASSERT_EQ(form.state.MultiColorFlag, 0);
  ASSERT_EQ(form.Backgroundbox->text(), "Index = " + QString::number(form.state.TranspIndex));
  std::string saved = files.File("checker-web.gif");
  SaveAs(saved);
  ExpectTransparentBackground(saved, source);
  // gifsicle agrees that the file is a transparent GIF 89a.
  std::string info = RunOrFail("gifsicle --info " + Quote(saved));
  EXPECT_NE(info.find("transparent " + std::to_string(form.state.TranspIndex)), std::string::npos) << info;
}

// A logo on a transparent background as Pillow writes it: its transparent pixels all black, its edge
// half transparent, and one opaque black pixel, so that black is taken and the transparent area shows
// white. One press on that white picks the whole area, and the saved GIF is transparent there.
TEST_F(MainRoadTest, ATransparentPngsWholeTransparentAreaIsPickedByOnePress) {
  Image logo = Logo([](int, int) { return Rgb{}; });
  std::vector<int> rgba;
  auto alphaAt = [](int x, int y) {
    if (IsLogo(x, y)) return 255;
    return x >= 9 && x < 31 && y >= 7 && y < 23 ? 128 : 0;  // a half transparent edge round the square
  };
  for (int y = 0; y < logo.height; ++y) {
    for (int x = 0; x < logo.width; ++x) {
      Rgb c = alphaAt(x, y) == 128 ? kLogoRed : logo.PixelColor(x, y);
      if (x == 12 && y == 10) c = Rgb{};  // black, in the logo
      rgba.insert(rgba.end(), {c.red, c.green, c.blue, alphaAt(x, y)});
    }
  }
  std::string list;
  for (int v : rgba) list += std::to_string(v) + ",";
  std::string png = files.File("logo.png");
  RunOrFail(std::string(kPython) + " -c " +
            Quote("import sys\nfrom PIL import Image\nImage.frombytes('RGBA', (48, 32), bytes([" + list +
                  "])).save(sys.argv[1])") +
            " " + Quote(png));
  OpenFile(png);
  EXPECT_EQ(form.ViewPointColor(2 * 15, 1 * 15), 0xFFFFFF);

  harness.messages.answers = {kAnswerNo};
  Press(2, 1);
  ASSERT_EQ(form.state.MultiColorFlag, 0);
  std::string saved = files.File("logo.gif");
  SaveAs(saved);
  RgbaImage gif = DecodeWithPillow(saved);
  ASSERT_EQ(gif.width, 48);
  const Rgb halfRedOnWhite{229, 144, 144};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 48; ++x) {
      int alpha = alphaAt(x, y);
      Rgb want = x == 12 && y == 10 ? Rgb{} : alpha == 128 ? halfRedOnWhite : logo.PixelColor(x, y);
      std::array<int, 4> expected{want.red, want.green, want.blue, 255};
      if (alpha == 0) {
        ASSERT_EQ(gif.At(x, y)[3], 0) << x << "," << y;
      } else {
        ASSERT_EQ(gif.At(x, y), expected) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace vitrello::testing
