// SPDX-License-Identifier: GPL-3.0-or-later
// The background picked with the keyboard: the picture takes the focus at each open, the arrow keys show
// and move a cross-hair over it, Space or Enter presses there as a mouse press on that pixel does, and
// the view follows the cross-hair.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "tests/gui/scripted_services.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

// Pixel (x, y) has index (x + y) % 250, entry i is (i, 100, 200 - i / 2): every neighbour differs.
Image DiagonalPicture(int width, int height) {
  return IndexedPicture(
      width, height,
      [](int i) { return Rgb{static_cast<std::uint8_t>(i), 100, static_cast<std::uint8_t>(200 - i / 2)}; },
      [](int x, int y) { return (x + y) % 250; });
}

class PictureKeysTest : public ::testing::Test {
 protected:
  void Open(int width, int height) {
    harness.OpenPicture(DiagonalPicture(width, height));
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  // A key as the user types it, to whatever has the focus.
  void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  std::optional<QPoint> CrossHair() const { return form.Picture1->CrossHair(); }

  WindowHarness harness;
  GIFForm& form = harness.Form();
};

TEST_F(PictureKeysTest, TheArrowsShowAndMoveTheCrossHairAndSpaceOrEnterPressesThere) {
  Open(40, 30);
  EXPECT_EQ(QApplication::focusWidget(), form.Picture1);
  EXPECT_FALSE(CrossHair());
  Type(Qt::Key_Right);  // the first key shows it, in the middle of what the viewport shows
  EXPECT_EQ(CrossHair(), QPoint(19, 14));
  Type(Qt::Key_Right);
  Type(Qt::Key_Up);
  EXPECT_EQ(CrossHair(), QPoint(20, 13));
  Type(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(CrossHair(), QPoint(20, 23));

  Type(Qt::Key_Space);
  EXPECT_EQ(form.state.ClickX, 20 * 15);
  EXPECT_EQ(form.state.ClickY, 23 * 15);
  EXPECT_EQ(form.Colorindex[0]->text(), "43");
  EXPECT_EQ(form.Colorindex[1]->text(), "44");
  EXPECT_EQ(harness.MessageTexts().back(),
            "You MUST change the background to a single color.  Choose a button in the Background Frame.");
  // The cross-hair stays for the next press; Enter presses too.
  Type(Qt::Key_Left);
  Type(Qt::Key_Return);
  EXPECT_EQ(form.state.ClickX, 19 * 15);
  EXPECT_EQ(form.Colorindex[0]->text(), "42");
  Type(Qt::Key_Escape);
  EXPECT_FALSE(CrossHair());
}

// It stays on the picture, and a mouse press hides it; the next key shows it on the pressed pixel.
TEST_F(PictureKeysTest, TheCrossHairStaysOnThePictureAndAMousePressTakesOver) {
  Open(40, 30);
  Type(Qt::Key_Left);
  for (int i = 0; i < 5; ++i) Type(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(CrossHair(), QPoint(0, 14));
  QTest::mousePress(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(7, 5));
  EXPECT_FALSE(CrossHair());
  EXPECT_EQ(form.state.ClickX, 7 * 15);
  Type(Qt::Key_Down);
  EXPECT_EQ(CrossHair(), QPoint(7, 5));
}

// Drawn over the picture: its arms show, black edged with white, and leave the marked pixel and the
// pixel right of it as they are.
TEST_F(PictureKeysTest, TheCrossHairIsDrawnAroundThePixelAndLeavesItInView) {
  Open(40, 30);
  form.SetViewZoom(Zoom{4, 1}, QPointF());
  Type(Qt::Key_Up);
  ASSERT_TRUE(CrossHair());
  const QPoint marked = *CrossHair();
  const QImage shown = form.Picture1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint centre(marked.x() * 4 + 2, marked.y() * 4 + 2);
  EXPECT_EQ(shown.pixel(centre.x() - 20, centre.y()), qRgb(0, 0, 0));
  EXPECT_EQ(shown.pixel(centre.x() - 20, centre.y() - 1), qRgb(255, 255, 255));
  EXPECT_EQ(shown.pixel(centre.x(), centre.y() + 20), qRgb(0, 0, 0));
  const Image picture = DiagonalPicture(40, 30);
  for (QPoint pixel : {marked, marked + QPoint(1, 0)}) {
    const Rgb c = picture.PixelColor(pixel.x(), pixel.y());
    for (int dy = 0; dy < 4; ++dy) {
      for (int dx = 0; dx < 4; ++dx) {
        EXPECT_EQ(shown.pixel(pixel.x() * 4 + dx, pixel.y() * 4 + dy), qRgb(c.red, c.green, c.blue));
      }
    }
  }
  // It is drawn only: what the view reports keeps the picture's colours.
  EXPECT_EQ(form.ViewImage().pixels, picture.pixels);
}

// On a picture larger than the viewport the view scrolls to keep the cross-hair in it; zoomed out, a
// key moves it by the pixels one screen pixel shows.
TEST_F(PictureKeysTest, TheViewFollowsTheCrossHairAndAStepIsAScreenPixel) {
  Open(2000, 1000);
  Type(Qt::Key_Right);
  ASSERT_EQ(CrossHair(), QPoint(249, 177));
  for (int i = 0; i < 40; ++i) Type(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(CrossHair(), QPoint(649, 177));
  // Its pixel is in the viewport: the picture has moved left by at least 150 pixels.
  const double left = form.Twips().Left(form.Picture1) / 15;
  EXPECT_LE(left, -150);
  EXPECT_LT(649 + left, 500);
  EXPECT_GE(649 + left, 0);

  form.SetViewZoom(Zoom{1, 4}, QPointF());
  const QPoint before = *CrossHair();
  Type(Qt::Key_Down);
  EXPECT_EQ(*CrossHair(), before + QPoint(0, 4));
}

}  // namespace
}  // namespace vitrello::testing
