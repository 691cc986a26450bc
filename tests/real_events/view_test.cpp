// SPDX-License-Identifier: GPL-3.0-or-later
// The picture view with the real pointer, wheel and window, at the display scale the run gives: the
// wheel scrolls a few lines a notch, Ctrl and the wheel zoom about the pointer, the thumb moves the
// picture while dragged, the viewport follows a resize, and the toolbar shows its pictures drawn for the
// scale, device pixel for device pixel.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include "app/toolbar_pictures.h"
#include "tests/gui/scripted_services.h"
#include "tests/support/test_images.h"
#include "tests/real_events/x_display.h"

namespace vitrello::testing {
namespace {

// Pixel (x, y) has index (x / 8 + 7 * (y / 8)) % 256: squares of 8 x 8 pixels, each of its own colour
// (i, 255 - i, 60) but for the squares 256 apart.
Image SquaresPicture(int width, int height) {
  return IndexedPicture(
      width, height, [](int i) { return Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 60}; },
      [](int x, int y) { return (x / 8 + 7 * (y / 8)) % 256; });
}

bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
    }
  }
  return true;
}

class RealView : public ::testing::Test {
 protected:
  void Open(int width, int height) {
    harness.OpenPicture(SquaresPicture(width, height));
    ASSERT_TRUE(form.ViewHasPicture());
    ShowOnScreen(form);
  }
  // The screen pixel in the middle of the device pixels that widget point `point` spans.
  QPoint ScreenPoint(const QWidget& widget, QPointF point) const {
    const QPointF device = DeviceOrigin(widget) + point * widget.devicePixelRatioF();
    return ScreenPixel(form,
                       QPoint(static_cast<int>(std::floor(device.x())), static_cast<int>(std::floor(device.y()))));
  }
  // The image pixel that a press at `screen` reads; the save question is answered No.
  QPoint PressedPixel(QPoint screen) {
    harness.messages.answers = {kAnswerNo};
    form.Clrlong[0]->setText("unpressed");
    Click(screen);
    EXPECT_TRUE(WaitUntil([&] { return form.Clrlong[0]->text() != "unpressed"; }));
    return QPoint(form.state.ClickX / 15, form.state.ClickY / 15);
  }

  WindowHarness harness;
  GIFForm& form = harness.Form();
  const TwipsLayout& t = form.Twips();
};

// A notch scrolls three lines of 20 screen pixels, over the picture and over either bar, not the tenth
// of the picture that a bar's arrow moves.
TEST_F(RealView, AWheelNotchScrollsSixtyScreenPixels) {
  Open(2000, 1500);
  const QPoint overPicture = ScreenPoint(*form.Picture1, QPointF(200, 150));
  Click(overPicture, 5);
  ASSERT_TRUE(WaitUntil([&] { return form.VScroll1->value() != 0; }));
  EXPECT_EQ(t.Top(form.Picture1), -60 * 15);
  Click(overPicture, 5, "shift");
  ASSERT_TRUE(WaitUntil([&] { return form.HScroll1->value() != 0; }));
  EXPECT_EQ(t.Left(form.Picture1), -60 * 15);
  Click(ScreenPoint(*form.HScroll1, QPointF(200, 8)), 5);
  ASSERT_TRUE(WaitUntil([&] { return t.Left(form.Picture1) == -120 * 15; }));
  Click(ScreenPoint(*form.VScroll1, QPointF(8, 200)), 4);
  ASSERT_TRUE(WaitUntil([&] { return t.Top(form.Picture1) == 0; }));
  EXPECT_EQ(form.ViewZoom(), kActualSize);
}

// With Ctrl held each notch zooms one step, and the pixel under the pointer stays under it.
TEST_F(RealView, CtrlAndTheWheelZoomAboutThePointer) {
  Open(2000, 1500);
  form.HScroll1->setValue(300 * 15);
  form.VScroll1->setValue(300 * 15);
  // The middle of image pixel (437, 400), far enough from the picture's edges for every zoom to keep it
  // where it is.
  const QPoint pointer = ScreenPoint(*form.Picture1, QPointF(437.5, 400.5));
  ASSERT_EQ(PressedPixel(pointer), QPoint(437, 400));
  struct Step { int button; Zoom zoom; };
  for (Step step : {Step{4, {2, 1}}, Step{4, {4, 1}}, Step{5, {2, 1}}, Step{5, {1, 1}}, Step{5, {1, 2}}}) {
    SCOPED_TRACE(std::to_string(step.zoom.num) + "/" + std::to_string(step.zoom.den));
    Click(pointer, step.button, "ctrl");
    ASSERT_TRUE(WaitUntil([&] { return form.ViewZoom() == step.zoom; }));
    const QPoint pixel = PressedPixel(pointer);
    // Zoomed out, a screen pixel shows two image pixels: the press reads the one in its middle.
    EXPECT_LE(std::abs(pixel.x() - 437), step.zoom.den - 1);
    EXPECT_LE(std::abs(pixel.y() - 400), step.zoom.den - 1);
  }
}

// The picture follows the thumb while it is dragged, before the button is let go.
TEST_F(RealView, ThePictureFollowsTheThumbWhileItIsDragged) {
  Open(2000, 1500);
  QStyleOptionSlider option;
  option.initFrom(form.HScroll1);
  option.orientation = Qt::Horizontal;
  option.minimum = form.HScroll1->minimum();
  option.maximum = form.HScroll1->maximum();
  option.sliderPosition = form.HScroll1->sliderPosition();
  option.sliderValue = form.HScroll1->value();
  option.pageStep = form.HScroll1->pageStep();
  option.singleStep = form.HScroll1->singleStep();
  const QRect thumb =
      form.HScroll1->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, form.HScroll1);
  PressButton(ScreenPoint(*form.HScroll1, QPointF(thumb.center())));
  MovePointer(ScreenPoint(*form.HScroll1, QPointF(thumb.center()) + QPointF(150, 0)));
  EXPECT_TRUE(WaitUntil([&] { return t.Left(form.Picture1) < -1000; }));
  const double whileDragged = t.Left(form.Picture1);
  ReleaseButton();
  EXPECT_EQ(t.Left(form.Picture1), whileDragged);
}

// The window made larger and smaller on the screen: the viewport and its bars follow.
TEST_F(RealView, TheViewportFollowsTheWindowResizedOnTheScreen) {
  Open(2000, 1500);
  const QSize start = form.size();
  const double scale = form.devicePixelRatioF();
  auto resizeOnScreen = [&](QSize size) {
    RunOrFail("xdotool windowsize --sync " + std::to_string(form.winId()) + " " +
              std::to_string(static_cast<int>(size.width() * scale)) + " " +
              std::to_string(static_cast<int>(size.height() * scale)));
    EXPECT_TRUE(WaitUntil([&] { return form.size() == size; }));
  };
  resizeOnScreen(start + QSize(200, 100));
  EXPECT_EQ(t.Width(form.Parent), 7500 + 200 * 15);
  EXPECT_EQ(t.Height(form.Parent), 5340 + 100 * 15);
  EXPECT_EQ(t.Top(form.HScroll1), 1140 + 5340 + 100 * 15);
  resizeOnScreen(form.minimumSize());
  for (QScrollBar* bar : {form.HScroll1, form.VScroll1}) {
    const QRect placed(bar->mapTo(&form, QPoint(0, 0)), bar->size());
    EXPECT_TRUE(form.rect().contains(placed));
  }
}

// Each toolbar image shows its picture drawn for the scale: the screen holds its device pixels exactly.
TEST_F(RealView, TheToolbarShowsItsPicturesDrawnForTheScale) {
  form.mnuSaveAS->setEnabled(true);  // the disk button follows Save As, and is greyed while it waits
  ShowOnScreen(form);
  const QImage screen = Screenshot();
  for (int i : {1, 2, 3}) {
    SCOPED_TRACE(i);
    const QImage picture = ToolbarPicture(20 + i, form.devicePixelRatioF()).convertToFormat(QImage::Format_RGB32);
    const QPointF origin = DeviceOrigin(*form.Thebutton[i]);
    // Qt puts the picture down at the device pixel nearest its label's corner.
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy) {
      for (int dx = -1; dx <= 1 && !found; ++dx) {
        const QPoint corner = ScreenPixel(form, QPoint(static_cast<int>(std::floor(origin.x())) + dx,
                                                       static_cast<int>(std::floor(origin.y())) + dy));
        found = SamePixels(screen.copy(QRect(corner, picture.size())), picture);
      }
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
}  // namespace vitrello::testing
