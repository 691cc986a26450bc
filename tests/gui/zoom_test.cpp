// SPDX-License-Identifier: GPL-3.0-or-later
// The View menu and the zoom: its items and shortcuts, the steps, Fit to Window, the zoom in the title,
// a press at any zoom reading the pixel under the pointer with the figures of a press at 1:1, and a zoom
// that changes what is drawn and never the working bitmap or a saved byte.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>

#include "tests/gui/scripted_services.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

// Every pixel's right and lower neighbours differ: pixel (x, y) has index (x + width * (y % 3)) % 256,
// entry i is (i, 255 - i, 9).
Image NumberedPicture(int width, int height) {
  return IndexedPicture(
      width, height, [](int i) { return Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 9}; },
      [width](int x, int y) { return (x + width * (y % 3)) % 256; });
}

QString Index(const Image& image, int x, int y) {
  return QString::number(image.pixels[static_cast<std::size_t>(y) * image.width + x]);
}

class ZoomTest : public ::testing::Test {
 protected:
  void Open(int width, int height) {
    picture = NumberedPicture(width, height);
    path = harness.OpenPicture(picture);
    ASSERT_TRUE(form.ViewHasPicture());
  }
  void ShowActive() {
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  // A press on Picture1 at (x, y) of its own screen pixels; a two-colour press demands one colour.
  void PressAt(int x, int y) {
    ASSERT_FALSE(x == 0 && y == 0);  // QTest takes (0, 0) for the centre
    QTest::mousePress(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
  }

  TempDir files;  // where the saves go
  Image picture;
  QString path;
  WindowHarness harness;
  GIFForm& form = harness.Form();
  const TwipsLayout& t = form.Twips();
};

TEST_F(ZoomTest, TheViewMenuStandsBeforeOptionsWithItsItemsAndShortcuts) {
  QList<QAction*> bar = form.menuBar()->actions();
  ASSERT_GE(bar.indexOf(form.mnuOptions->menuAction()), 1);
  EXPECT_EQ(bar[bar.indexOf(form.mnuOptions->menuAction()) - 1], form.mnuView->menuAction());
  EXPECT_EQ(form.mnuView->title(), "&View");
  struct Item { QAction* action; const char* caption; QList<QKeySequence> shortcuts; };
  const Item items[] = {
      {form.mnuZoomIn, "Zoom &In", {QKeySequence("Ctrl++"), QKeySequence("Ctrl+="), QKeySequence("Ctrl+Num++")}},
      {form.mnuZoomOut, "Zoom &Out", {QKeySequence("Ctrl+-"), QKeySequence("Ctrl+Num+-")}},
      {form.mnuActualSize, "&Actual Size", {QKeySequence("Ctrl+0")}},
      {form.mnuFitToWindow, "&Fit to Window", {QKeySequence("Ctrl+9")}},
  };
  ASSERT_EQ(form.mnuView->actions().size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(form.mnuView->actions()[i], items[i].action);
    EXPECT_EQ(items[i].action->text(), items[i].caption);
    EXPECT_EQ(items[i].action->shortcuts(), items[i].shortcuts) << items[i].caption;
    EXPECT_TRUE(items[i].action->isEnabled());
  }
}

TEST_F(ZoomTest, WithNoPictureTheZoomCommandsDoNothing) {
  ShowActive();
  for (QAction* item : {form.mnuZoomIn, form.mnuZoomOut, form.mnuFitToWindow, form.mnuActualSize}) {
    item->trigger();
    EXPECT_EQ(form.ViewZoom(), kActualSize);
  }
  EXPECT_EQ(form.windowTitle(), "Vitrello v4.2");
}

// The keys, as a user types them, step through the zoom: up to 16, down to 1/16, and back.
TEST_F(ZoomTest, TheShortcutsStepThroughTheZoomAndTheTitleShowsIt) {
  Open(40, 30);
  ShowActive();
  const QString caption = "Vitrello v4.2  " + path;
  EXPECT_EQ(form.windowTitle(), caption);
  struct Step { Qt::Key key; Qt::KeyboardModifiers modifiers; Zoom zoom; const char* title; };
  const Step steps[] = {
      {Qt::Key_Plus, Qt::ControlModifier, {2, 1}, " (200 %)"},
      {Qt::Key_Equal, Qt::ControlModifier, {4, 1}, " (400 %)"},
      {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, {8, 1}, " (800 %)"},
      {Qt::Key_Plus, Qt::ControlModifier, {16, 1}, " (1600 %)"},
      {Qt::Key_Plus, Qt::ControlModifier, {16, 1}, " (1600 %)"},
      {Qt::Key_0, Qt::ControlModifier, {1, 1}, ""},
      {Qt::Key_Minus, Qt::ControlModifier, {1, 2}, " (50 %)"},
      {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, {1, 4}, " (25 %)"},
      {Qt::Key_Minus, Qt::ControlModifier, {1, 8}, " (12.5 %)"},
      {Qt::Key_Minus, Qt::ControlModifier, {1, 16}, " (6.25 %)"},
      {Qt::Key_Minus, Qt::ControlModifier, {1, 16}, " (6.25 %)"},
      {Qt::Key_Plus, Qt::ControlModifier, {1, 8}, " (12.5 %)"},
  };
  for (const Step& step : steps) {
    QTest::keyClick(&form, step.key, step.modifiers);
    SCOPED_TRACE(step.title);
    EXPECT_EQ(form.ViewZoom(), step.zoom);
    EXPECT_EQ(form.windowTitle(), caption + step.title);
    // The caption itself, as the commands read and write it, stays the open's.
    EXPECT_EQ(form.Caption(), caption);
    EXPECT_EQ(t.Width(form.Picture1), ZoomedLength(40, step.zoom) * 15);
    EXPECT_EQ(t.Height(form.Picture1), ZoomedLength(30, step.zoom) * 15);
  }
}

// Fit to Window: the whole picture in the largest viewport (500 x 356 pixels on the 800 x 600 screen),
// no bars; below 1:1 the exact fraction, above it whole steps, at most 16.
TEST_F(ZoomTest, FitToWindowShowsTheWholePictureInTheLargestViewport) {
  struct Case { int width, height; Zoom zoom; int shownWidth, shownHeight; const char* title; };
  const Case cases[] = {
      {2000, 500, {1, 4}, 500, 125, " (25 %)"},     // as wide as four viewports
      {700, 1424, {1, 4}, 175, 356, " (25 %)"},     // as tall as four
      {3000, 600, {1, 6}, 500, 100, " (16.7 %)"},   // a fraction of no step
      {100, 100, {3, 1}, 300, 300, " (300 %)"},     // a small picture grows by whole pixels
      {10, 10, {16, 1}, 160, 160, " (1600 %)"},     // and at most 16 times
  };
  form.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Open(c.width, c.height);
    form.mnuFitToWindow->trigger();
    EXPECT_EQ(form.ViewZoom(), c.zoom);
    EXPECT_EQ(t.Width(form.Parent), c.shownWidth * 15);
    EXPECT_EQ(t.Height(form.Parent), c.shownHeight * 15);
    EXPECT_EQ(t.Width(form.Picture1), c.shownWidth * 15);
    EXPECT_EQ(t.Left(form.Picture1), 0);
    EXPECT_FALSE(form.HScroll1->isVisible());
    EXPECT_FALSE(form.VScroll1->isVisible());
    EXPECT_EQ(form.windowTitle(), "Vitrello v4.2  " + path + c.title);
    // The next open shows its picture at 1:1 again.
  }
  Open(600, 400);
  EXPECT_EQ(form.ViewZoom(), kActualSize);
  EXPECT_EQ(form.windowTitle(), "Vitrello v4.2  " + path);
  EXPECT_TRUE(form.HScroll1->isVisible());
}

// At 4 and at 1/2 screen pixels an image pixel, a press reads the pixel it lands on and its right-hand
// neighbour, with the twips of a press on that pixel at 1:1.
TEST_F(ZoomTest, APressAtAnyZoomReadsThePixelUnderThePointerAndItsRightHandNeighbour) {
  Open(40, 30);
  form.show();
  struct Case { Zoom zoom; QPoint at; QPoint pixel; };
  const Case cases[] = {
      {{4, 1}, {5 * 4, 3 * 4}, {5, 3}},          // a pixel's first screen pixel
      {{4, 1}, {5 * 4 + 3, 3 * 4 + 3}, {5, 3}},  // its last
      {{4, 1}, {38 * 4 + 3, 29 * 4 + 3}, {38, 29}},
      {{1, 2}, {7, 4}, {15, 9}},                 // the middle of the 2 x 2 pixels it shows
      {{1, 1}, {7, 4}, {7, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.zoom.num) + "/" + std::to_string(c.zoom.den));
    form.SetViewZoom(c.zoom, QPointF());
    ASSERT_EQ(form.ViewZoom(), c.zoom);
    PressAt(c.at.x(), c.at.y());
    EXPECT_EQ(form.state.ClickX, c.pixel.x() * 15);
    EXPECT_EQ(form.state.ClickY, c.pixel.y() * 15);
    EXPECT_EQ(form.Colorindex[0]->text(), Index(picture, c.pixel.x(), c.pixel.y()));
    EXPECT_EQ(form.Colorindex[1]->text(), Index(picture, c.pixel.x() + 1, c.pixel.y()));
    EXPECT_EQ(form.state.PixelStepX, 15);
  }
}

// Above 1:1 each image pixel is a sharp square; below, a screen pixel shows the mean of the pixels it
// spans.
TEST_F(ZoomTest, TheViewDrawsSharpSquaresAboveOneToOneAndMeansBelow) {
  Open(40, 30);
  form.show();
  form.SetViewZoom(Zoom{4, 1}, QPointF());
  QImage shown = form.Picture1->grab(QRect(0, 0, 80, 60)).toImage().convertToFormat(QImage::Format_RGB32);
  int wrong = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 80; ++x) {
      const Rgb c = picture.PixelColor(x / 4, y / 4);
      if (shown.pixel(x, y) != qRgb(c.red, c.green, c.blue)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);

  form.SetViewZoom(Zoom{1, 2}, QPointF());
  shown = form.Picture1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(20, 15));
  // Screen pixel (3, 0) spans image pixels 6-7 of rows 0-1: red (6 + 7 + 46 + 47) / 4 = 26.5.
  EXPECT_EQ(qRed(shown.pixel(3, 0)), 27);
  EXPECT_EQ(qGreen(shown.pixel(3, 0)), 255 - 27 + 1);
}

// Zooming and pressing at a zoom leave the working bitmap as it was, and the saved file is byte for byte
// the file that the same press at 1:1 saves.
TEST_F(ZoomTest, TheZoomChangesNoByteOfTheWorkingBitmapOrTheSavedFile) {
  auto saveAfterPressOn = [&](Zoom zoom, const std::string& name) {
    WindowHarness window;
    Image flat = NumberedPicture(30, 20);
    std::fill(flat.pixels.begin(), flat.pixels.end(), 7);
    flat.pixels[5] = 9;
    window.OpenPicture(flat);
    window.Form().show();
    const std::vector<std::uint8_t> workingBitmap = ReadBytes(window.Form().state.WorkBmpPath.toStdString());
    window.Form().SetViewZoom(zoom, QPointF());
    const std::int64_t size = zoom.num / zoom.den > 0 ? zoom.num / zoom.den : 1;
    // Pixel (12, 7), the save question answered Yes and the save dialog given the name.
    window.dialogs.answers.push_back(QString::fromStdString(files.File(name)));
    QTest::mousePress(window.Form().Picture1, Qt::LeftButton, Qt::NoModifier,
                      QPoint(static_cast<int>(12 * size), static_cast<int>(7 * size)));
    EXPECT_EQ(window.Form().state.ClickX, 12 * 15);
    EXPECT_EQ(ReadBytes(window.Form().state.WorkBmpPath.toStdString()), workingBitmap);
    return ReadBytes(files.File(name));
  };
  const std::vector<std::uint8_t> actual = saveAfterPressOn(kActualSize, "actual.gif");
  ASSERT_GT(actual.size(), 800u);
  EXPECT_EQ(saveAfterPressOn(Zoom{4, 1}, "zoomed.gif"), actual);
  EXPECT_EQ(saveAfterPressOn(Zoom{16, 1}, "sixteen.gif"), actual);
}

// After Save As empties the view the title drops the zoom; zooming then does nothing.
TEST_F(ZoomTest, AnEmptiedViewShowsNoZoom) {
  Open(40, 30);
  form.show();
  form.mnuZoomIn->trigger();
  ASSERT_EQ(form.windowTitle(), "Vitrello v4.2  " + path + " (200 %)");
  form.ClearViewPicture();
  EXPECT_EQ(form.windowTitle(), "Vitrello v4.2  " + path);
  form.SetCaption("Vitrello v4.2");
  form.mnuZoomIn->trigger();
  EXPECT_EQ(form.windowTitle(), "Vitrello v4.2");
}

}  // namespace
}  // namespace vitrello::testing
