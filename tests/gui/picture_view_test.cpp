// SPDX-License-Identifier: GPL-3.0-or-later
// The picture view: loading the working bitmap, fitting the viewport with its bars, scrolling, reading
// colours back, and handing the picture out.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "base/runtime_error.h"
#include "codecs/bmp_codec.h"
#include "tests/gui/scripted_services.h"

namespace vitrello::testing {
namespace {

// A 256-colour picture: entry i is (i, 255 - i, 7); pixel (x, y) has index (x + y) % 256.
Image PalettedPicture(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  for (int i = 0; i < 256; ++i) {
    image.palette.push_back(Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7});
  }
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.pixels[y * width + x] = static_cast<std::uint8_t>((x + y) % 256);
  }
  return image;
}

class PictureViewTest : public ::testing::Test {
 protected:
  // Shows a picture of the given pixel size as the working bitmap and fits the viewport to it.
  void Show(int width, int height) {
    WriteBytes(form.state.WorkBmpPath.toStdString(), EncodeBmp(PalettedPicture(width, height)));
    form.LoadViewPicture(form.state.WorkBmpPath);
    form.FitViewport();
  }

  WindowHarness harness;
  GIFForm& form = harness.Form();
  const TwipsLayout& t = form.Twips();
};

TEST_F(PictureViewTest, ASmallPictureGetsAViewportOfItsOwnSizeAndNoBars) {
  form.show();
  Show(20, 10);
  EXPECT_EQ(t.Width(form.Picture1), 300);
  EXPECT_EQ(t.Height(form.Picture1), 150);
  EXPECT_EQ(t.Width(form.Parent), 300);
  EXPECT_EQ(t.Height(form.Parent), 150);
  EXPECT_EQ(t.Left(form.Parent), 1740);
  EXPECT_EQ(t.Top(form.Parent), 1140);
  EXPECT_TRUE(form.Picture1->isVisible());
  EXPECT_TRUE(form.Parent->isVisible());
  EXPECT_FALSE(form.HScroll1->isVisible());
  EXPECT_FALSE(form.VScroll1->isVisible());
}

// A picture wider or taller than the viewport may grow gets the bar of that direction along the
// viewport's far side, as long as the viewport, with the excess as its maximum and a tenth of it as its
// steps; the other bar stays hidden.
TEST_F(PictureViewTest, AWideOrTallPictureGetsTheBarOfThatDirectionAlongTheViewport) {
  form.show();
  struct Case {
    const char* name;
    int width, height;  // pixels
    QScrollBar* bar;
    QScrollBar* other;
    int maximum, step;
    double left, top, barWidth, barHeight;  // twips
    double parentWidth, parentHeight;
  };
  const Case cases[] = {
      // 9000 twips against a maximum of 7500: the bar flush under the viewport.
      {"wide", 600, 10, form.HScroll1, form.VScroll1, 1500, 150, 1740, 1140 + 150, 7500, 255, 7500, 150},
      // 6000 twips against a maximum of 5340: the bar beside it.
      {"tall", 10, 400, form.VScroll1, form.HScroll1, 660, 66, 1740 + 150, 1140, 255, 5340, 150, 5340},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show(c.width, c.height);
    EXPECT_EQ(t.Width(form.Parent), c.parentWidth);
    EXPECT_EQ(t.Height(form.Parent), c.parentHeight);
    EXPECT_EQ(c.bar->maximum(), c.maximum);
    EXPECT_EQ(c.bar->singleStep(), c.step);
    EXPECT_EQ(c.bar->pageStep(), c.step);
    EXPECT_EQ(t.Left(c.bar), c.left);
    EXPECT_EQ(t.Top(c.bar), c.top);
    EXPECT_EQ(t.Width(c.bar), c.barWidth);
    EXPECT_EQ(t.Height(c.bar), c.barHeight);
    EXPECT_TRUE(c.bar->isVisible());
    EXPECT_FALSE(c.other->isVisible());
  }
}

TEST_F(PictureViewTest, RoundsTheSmallChangeHalfToEven) {
  struct Case { int widthPixels; int maximum; int smallChange; };
  for (Case c : {Case{501, 15, 2}, {503, 45, 4}, {505, 75, 8}, {510, 150, 15}}) {
    Show(c.widthPixels, 10);
    EXPECT_EQ(form.HScroll1->maximum(), c.maximum);
    EXPECT_EQ(form.HScroll1->singleStep(), c.smallChange) << "maximum " << c.maximum;
    EXPECT_EQ(form.HScroll1->pageStep(), c.smallChange);
  }
}

TEST_F(PictureViewTest, APictureExactlyAsWideAsTheMaximumGetsNoBar) {
  form.show();
  Show(500, 356);  // 7500 x 5340 twips
  EXPECT_FALSE(form.HScroll1->isVisible());
  EXPECT_FALSE(form.VScroll1->isVisible());
  EXPECT_EQ(t.Width(form.Parent), 7500);
}

TEST_F(PictureViewTest, TheBarsMoveThePicture) {
  form.show();
  Show(600, 400);
  form.HScroll1->setValue(150);
  EXPECT_EQ(t.Left(form.Picture1), -150);
  form.VScroll1->setValue(66);
  EXPECT_EQ(t.Top(form.Picture1), -66);
  // A click in the track moves as far as a click on an arrow.
  form.HScroll1->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(t.Left(form.Picture1), -300);
  form.HScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(t.Left(form.Picture1), -450);
  // A new picture is shown from its top-left corner.
  Show(600, 400);
  EXPECT_EQ(t.Left(form.Picture1), 0);
  EXPECT_EQ(t.Top(form.Picture1), 0);
}

TEST_F(PictureViewTest, ReadsTheShownColourAndNoPaletteColourOutside) {
  Show(20, 10);
  // Pixel (3, 2) has index 5: red 5, green 250, blue 7.
  EXPECT_EQ(form.ViewPointColor(3 * 15, 2 * 15), 5 + 256 * 250 + 65536 * 7);
  EXPECT_EQ(form.ViewPointColor(3 * 15 + 14, 2 * 15 + 14), 5 + 256 * 250 + 65536 * 7);
  for (auto [x, y] : std::vector<std::pair<double, double>>{{20 * 15, 0}, {0, 10 * 15}, {-1, 0}, {0, -15}}) {
    EXPECT_EQ(form.ViewPointColor(x, y), -1) << x << "," << y;
  }
}

TEST_F(PictureViewTest, ADisplayOfSixteenBitsShowsColoursInexactly) {
  harness.display.bitsPerPixel = 16;
  Show(20, 10);
  std::int32_t shown = form.ViewPointColor(3 * 15, 2 * 15);  // (5, 250, 7) as 5-6-5 bits
  EXPECT_NE(shown, 5 + 256 * 250 + 65536 * 7);
  EXPECT_EQ(shown, 0 + 256 * 251 + 65536 * 0);
}

TEST_F(PictureViewTest, HandsOutThePictureWithItsPaletteAndCanDropIt) {
  EXPECT_FALSE(form.ViewHasPicture());
  Image picture = PalettedPicture(4, 2);
  picture.palette[9] = picture.palette[2];  // the same colour at 2 and 9
  picture.pixels = {9, 2, 9, 3, 0, 9, 255, 1};
  WriteBytes(form.state.WorkBmpPath.toStdString(), EncodeBmp(picture));
  form.LoadViewPicture(form.state.WorkBmpPath);
  EXPECT_TRUE(form.ViewHasPicture());
  Image handed = form.ViewImage();
  EXPECT_EQ(handed.palette, picture.palette);
  EXPECT_EQ(handed.pixels, (std::vector<std::uint8_t>{2, 2, 2, 3, 0, 2, 255, 1}));
  form.ClearViewPicture();
  EXPECT_FALSE(form.ViewHasPicture());
}

TEST_F(PictureViewTest, LoadingAMissingFileRaisesAndKeepsThePicture) {
  Show(20, 10);
  try {
    form.LoadViewPicture(QString::fromStdString(harness.folder.File("missing.bmp")));
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.Number(), kErrFileNotFound);
  }
  EXPECT_TRUE(form.ViewHasPicture());
}

}  // namespace
}  // namespace vitrello::testing
