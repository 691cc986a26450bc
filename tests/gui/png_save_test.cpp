// SPDX-License-Identifier: GPL-3.0-or-later
// Save As to a PNG or a WebP in the window: Options > Smooth Edges (PNG, WebP), the road from an
// anti-aliased PNG logo through a press to a saved PNG that Pillow decodes and Chromium shows over a
// coloured page, with and without smooth edges, the WebP of the same pixels that Chromium shows alike,
// and the instruction texts.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "tests/gui/scripted_services.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

constexpr Rgb kPage{40, 40, 90};  // a dark page, far from the logo's old background

class PngSaveTest : public ::testing::Test {
 protected:
  // An anti-aliased logo drawn by ImageMagick on a transparent canvas: 96 x 64, a red disc and a green
  // rounded bar. Its transparent pixels are black, which the logo does not use, so the picture opens on
  // black with the edge blended onto it.
  void MakeLogo() {
    RunOrFail(std::string(kImageMagick) + " -size 96x64 xc:none -fill '#cc2222' -draw 'circle 30,32 30,8' " +
              "-fill '#22aa44' -draw 'roundrectangle 58,10 88,54 6,6' PNG32:" + Quote(logo));
    master = DecodeWithPillow(logo);
  }
  void OpenAndPress() {
    harness.dialogs.answers.push_back(QString::fromStdString(logo));
    form.submenuopenClick();
    form.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(harness.MessageTexts(), std::vector<QString>{});
    harness.messages.answers = {kAnswerNo};  // not yet: the save question after a one-colour press
    QTest::mousePress(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(2, 1));
    ASSERT_EQ(form.state.MultiColorFlag, 0);
    ASSERT_EQ(form.Backgroundbox->text(), "Index = " + QString::number(form.state.TranspIndex));
    harness.messages.shown.clear();
  }
  void SaveAs(const std::string& path) {
    harness.dialogs.answers.push_back(QString::fromStdString(path));
    form.mnuSaveAS->trigger();
    ASSERT_EQ(harness.MessageTexts(), std::vector<QString>{});
  }
  // The saved file shown by Chromium at its size over a page of kPage.
  RgbaImage OnPage(const std::string& file) {
    const std::string page = files.File("page.html");
    const std::string html = "<html><body style='margin:0;background:rgb(" + std::to_string(kPage.red) + "," +
                             std::to_string(kPage.green) + "," + std::to_string(kPage.blue) + ")'><img src='" +
                             std::filesystem::path(file).filename().string() +
                             "' style='display:block;image-rendering:pixelated'></body></html>";
    WriteBytes(page, std::vector<std::uint8_t>(html.begin(), html.end()));
    const std::string shot = files.File("shot.png");
    RenderPageWithChromium(page, shot, 160, 300);  // a window of 100 rows or so shows only its top
    return DecodeWithPillow(shot);
  }
  // The master composited over kPage at (x, y).
  std::array<int, 3> MasterOnPage(int x, int y) const {
    const auto& p = master.At(x, y);
    auto mix = [&](int c, int page) { return static_cast<int>(std::lround((c * p[3] + page * (255 - p[3])) / 255.0)); };
    return {mix(p[0], kPage.red), mix(p[1], kPage.green), mix(p[2], kPage.blue)};
  }
  // The mean difference (0-255) between the screen and the master on the page, over the master's edge
  // pixels (alpha 1-254); and whether every other pixel is within 2 of it.
  std::pair<double, bool> EdgeErrorOnPage(const RgbaImage& screen) const {
    double total = 0;
    int edges = 0;
    bool restAlike = true;
    for (int y = 0; y < master.height; ++y) {
      for (int x = 0; x < master.width; ++x) {
        const std::array<int, 3> want = MasterOnPage(x, y);
        const auto& got = screen.At(x, y);
        int difference = 0;
        for (int c = 0; c < 3; ++c) difference += std::abs(got[c] - want[c]);
        const int alpha = master.At(x, y)[3];
        if (alpha > 0 && alpha < 255) {
          total += difference / 3.0;
          ++edges;
        } else if (difference > 6) {
          restAlike = false;
        }
      }
    }
    return {total / edges, restAlike};
  }

  TempDir files;
  std::string logo = files.File("logo.png");
  RgbaImage master;
  WindowHarness harness;
  GIFForm& form = harness.Form();
};

TEST_F(PngSaveTest, SmoothEdgesIsACheckedItemAfterTheOtherOptions) {
  const QList<QAction*> items = form.mnuOptions->actions();
  ASSERT_EQ(items.size(), 5);
  EXPECT_EQ(items[3], form.mnuShowTransparency);
  EXPECT_EQ(items[4], form.mnuSmoothEdges);
  EXPECT_EQ(form.mnuSmoothEdges->text(), "Smooth &Edges (PNG, WebP)");
  EXPECT_TRUE(form.mnuSmoothEdges->isCheckable());
  EXPECT_FALSE(form.mnuSmoothEdges->isChecked());
  EXPECT_FALSE(form.state.SmoothEdges);
  EXPECT_FALSE(MenuEnabled(form.mnuOptions)) << "the Options menu waits for the first open";

  MakeLogo();
  OpenAndPress();
  form.mnuSmoothEdges->trigger();
  EXPECT_TRUE(form.mnuSmoothEdges->isChecked());
  EXPECT_TRUE(form.state.SmoothEdges);
  form.mnuSmoothEdges->trigger();
  EXPECT_FALSE(form.state.SmoothEdges);
}

TEST_F(PngSaveTest, APalettePngIsTransparentAroundTheLogoAndItsEdgeKeepsTheOldBackground) {
  MakeLogo();
  OpenAndPress();
  const std::string saved = files.File("web.png");
  SaveAs(saved);
  const QString path = QString::fromStdString(saved);
  EXPECT_EQ(form.Instructions->text(),
            "The image has been saved as " + path +
                ".  View the effect in web browser.  Its edges keep a trace of the old background; for a page of "
                "another color, save it again with Options > Smooth Edges (PNG, WebP) checked.");
  const RgbaImage png = DecodeWithPillow(saved);
  ASSERT_EQ(png.width, 96);
  EXPECT_EQ(png.transparentIndex, form.state.TranspIndex);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 96; ++x) {
      const int alpha = master.At(x, y)[3];
      if (alpha == 0) {
        ASSERT_EQ(png.At(x, y)[3], 0) << x << "," << y;
      }
      if (alpha == 255) {
        ASSERT_EQ(png.At(x, y), master.At(x, y)) << x << "," << y;
      }
      if (alpha > 0 && alpha < 255) {
        ASSERT_EQ(png.At(x, y)[3], 255) << x << "," << y;
      }
    }
  }
  // Over the page, the background shows the page and the logo its colours; the edge is dark.
  const auto [edgeError, restAlike] = EdgeErrorOnPage(OnPage(saved));
  EXPECT_TRUE(restAlike);
  EXPECT_GE(edgeError, 10);
}

TEST_F(PngSaveTest, WithSmoothEdgesTheEdgeBlendsIntoThePageAsTheMasterDoes) {
  MakeLogo();
  OpenAndPress();
  form.mnuSmoothEdges->trigger();
  const std::string saved = files.File("smooth.png");
  SaveAs(saved);
  EXPECT_EQ(form.Instructions->text(),
            "The image has been saved as " + QString::fromStdString(saved) +
                " with smooth edges.  View the effect in web browser: its edges blend into a page of any color.");
  EXPECT_FALSE(form.ViewHasPicture());
  EXPECT_EQ(ReadBytes(saved).at(25), 6) << "an RGBA PNG";
  const RgbaImage png = DecodeWithPillow(saved);
  int opaqueKept = 0;
  int opaque = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 96; ++x) {
      const int alpha = master.At(x, y)[3];
      if (alpha == 0) {
        ASSERT_EQ(png.At(x, y)[3], 0) << x << "," << y;
      }
      if (alpha == 255) {
        ++opaque;
        opaqueKept += png.At(x, y) == master.At(x, y) ? 1 : 0;
      }
    }
  }
  EXPECT_GE(opaqueKept, opaque * 99 / 100);
  const auto [edgeError, restAlike] = EdgeErrorOnPage(OnPage(saved));
  EXPECT_TRUE(restAlike);
  EXPECT_LE(edgeError, 3);
}

// A WebP holds the pixels of the PNG saved with the same choices, as Pillow and dwebp read both, and
// Chromium shows it over the page as it shows that PNG.
TEST_F(PngSaveTest, AWebpIsThePngsPixelsAndShowsOverThePageAsItDoes) {
  MakeLogo();
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "smooth edges" : "one index");
    if (smooth != form.mnuSmoothEdges->isChecked()) form.mnuSmoothEdges->trigger();
    OpenAndPress();
    const std::string png = files.File(smooth ? "smooth.png" : "web.png");
    SaveAs(png);
    OpenAndPress();
    const std::string webp = files.File(smooth ? "smooth.webp" : "web.webp");
    SaveAs(webp);
    const QString path = QString::fromStdString(webp);
    EXPECT_EQ(form.Instructions->text(), form.SavedPngInstructions(path, true));
    EXPECT_TRUE(form.Instructions->text().startsWith("The image has been saved as " + path));
    EXPECT_FALSE(form.ViewHasPicture());
    const RgbaImage fromPng = DecodeWithPillow(png);
    EXPECT_EQ(DecodeWithPillow(webp).pixels, fromPng.pixels);
    EXPECT_EQ(DecodeWithDwebp(webp).pixels, fromPng.pixels);
    const auto [edgeError, restAlike] = EdgeErrorOnPage(OnPage(webp));
    const auto [pngEdgeError, pngRestAlike] = EdgeErrorOnPage(OnPage(png));
    EXPECT_TRUE(restAlike);
    EXPECT_NEAR(edgeError, pngEdgeError, 0.5);
    if (smooth) {
      EXPECT_LE(edgeError, 3);
    } else {
      EXPECT_GE(edgeError, 10);
    }
  }
}

TEST_F(PngSaveTest, WithoutABackgroundThePngIsOpaqueAndTheTextShort) {
  MakeLogo();
  OpenAndPress();
  form.Backgroundbox->setText(QString());
  harness.messages.answers = {kAnswerOk};
  const std::string saved = files.File("opaque.png");
  harness.dialogs.answers.push_back(QString::fromStdString(saved));
  form.mnuSaveAS->trigger();
  EXPECT_EQ(form.Instructions->text(), "The image has been saved as " + QString::fromStdString(saved) + ". ");
  const RgbaImage png = DecodeWithPillow(saved);
  EXPECT_EQ(png.transparentIndex, -1);
  EXPECT_EQ(png.At(0, 0)[3], 255);
}

TEST_F(PngSaveTest, SmoothEdgesLeaveTheGifAsItWas) {
  MakeLogo();
  OpenAndPress();
  const std::string plain = files.File("plain.gif");
  SaveAs(plain);
  OpenAndPress();
  form.mnuSmoothEdges->trigger();
  const std::string smooth = files.File("smooth.gif");
  SaveAs(smooth);
  EXPECT_EQ(ReadBytes(smooth), ReadBytes(plain));
}

}  // namespace
}  // namespace vitrello::testing
