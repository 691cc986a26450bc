// SPDX-License-Identifier: GPL-3.0-or-later
// The window and the screen it is given: the viewport and its bars follow the window's size both ways,
// a minimum size keeps every control usable, and a window started beside others opens offset from them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "tests/gui/scripted_services.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

Image FlatPicture(int width, int height) {
  return Paletted(width, height, {Rgb{20, 40, 60}, Rgb{200, 180, 160}},
                  std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 0));
}

// Whether `widget` lies wholly inside the window's client area.
bool InsideWindow(GIFForm& form, const QWidget* widget) {
  const QWidget* client = form.centralWidget();
  const QRect placed(widget->mapTo(client, QPoint(0, 0)), widget->size());
  return client->rect().contains(placed);
}

class WindowSizeTest : public ::testing::Test {
 protected:
  void Open(int width, int height) { harness.OpenPicture(FlatPicture(width, height)); }
  void Resize(QSize size) {
    form.resize(size);
    QCoreApplication::processEvents();
  }

  WindowHarness harness;
  GIFForm& form = harness.Form();
  const TwipsLayout& t = form.Twips();
};

// The 656 x 528 window of an 800 x 600 screen starts with a viewport of at most 500 x 356 pixels, as
// start-up gives it; the viewport then grows and shrinks by what the window does.
TEST_F(WindowSizeTest, TheViewportAndItsBarsFollowTheWindowBothWays) {
  form.show();
  Open(900, 700);
  const QSize start = form.size();
  EXPECT_EQ(t.Width(form.Parent), 7500);
  EXPECT_EQ(t.Height(form.Parent), 5340);

  Resize(start + QSize(300, 200));
  EXPECT_EQ(t.Width(form.Parent), 7500 + 300 * 15);
  EXPECT_EQ(t.Height(form.Parent), 5340 + 200 * 15);
  EXPECT_EQ(form.HScroll1->maximum(), 900 * 15 - (7500 + 300 * 15));
  EXPECT_EQ(t.Top(form.HScroll1), 1140 + 5340 + 200 * 15);
  EXPECT_EQ(t.Left(form.VScroll1), 1740 + 7500 + 300 * 15);

  // Grown past the picture: the viewport stops at the picture's size and its bars go.
  Resize(start + QSize(600, 400));
  EXPECT_EQ(t.Width(form.Parent), 900 * 15);
  EXPECT_FALSE(form.HScroll1->isVisible());

  // Shrunk to the window's least size: a smaller viewport, its bars inside the window, scrolling still.
  Resize(QSize(1, 1));
  EXPECT_EQ(form.size(), form.minimumSize());
  const QSize less = start - form.size();
  EXPECT_EQ(t.Width(form.Parent), 7500 - less.width() * 15);
  EXPECT_EQ(t.Height(form.Parent), 5340 - less.height() * 15);
  for (QScrollBar* bar : {form.HScroll1, form.VScroll1}) {
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(InsideWindow(form, bar));
    EXPECT_GT(bar->maximum(), 0);
  }
  form.HScroll1->setValue(form.HScroll1->maximum());
  EXPECT_EQ(-t.Left(form.Picture1) + t.Width(form.Parent), 900 * 15);
}

// A resize keeps the part of the picture in view that was: the scroll position stays while it can.
TEST_F(WindowSizeTest, AResizeKeepsThePictureScrolledAsFarAsBefore) {
  form.show();
  Open(2000, 1500);
  form.HScroll1->setValue(6000);
  form.VScroll1->setValue(4500);
  Resize(form.size() + QSize(40, 30));
  EXPECT_EQ(t.Left(form.Picture1), -6000);
  EXPECT_EQ(t.Top(form.Picture1), -4500);
  EXPECT_EQ(form.HScroll1->value(), 6000);
}

// At the least size the Background frame with its buttons, the detail panel with its Close button and
// the toolbar lie whole inside the window, with room for the viewport.
TEST_F(WindowSizeTest, AtItsLeastSizeEveryControlStaysWholeInTheWindow) {
  form.show();
  Open(900, 700);
  for (int i : {0, 1, 2, 3}) form.Backgroundbutton[i]->show();
  form.Frame1->show();
  form.mnuDetailClick();
  Resize(QSize(1, 1));
  ASSERT_EQ(form.size(), form.minimumSize());
  EXPECT_LT(form.width(), 656);
  EXPECT_LT(form.height(), 528);
  for (QWidget* control : std::vector<QWidget*>{form.Frame1, form.Backgroundbutton[3], form.Frame2, form.Command1,
                                                form.Thebutton[3], form.Instructions}) {
    EXPECT_TRUE(InsideWindow(form, control)) << control->metaObject()->className();
  }
  EXPECT_GE(t.Width(form.Parent), 1500);
  EXPECT_GE(t.Height(form.Parent), 1500);
}

// On a screen smaller than that least size the window keeps start-up's size.
TEST(WindowSize, OnASmallScreenTheLeastSizeIsStartUpsSize) {
  FixedDisplay small;
  small.widthTwips = 640 * 15;
  small.heightTwips = 380 * 15;
  WindowHarness harness({}, "vitrello", small);
  GIFForm& form = harness.Form();
  EXPECT_EQ(form.WindowWidth(), small.widthTwips - 2160);
  EXPECT_EQ(form.WindowHeight(), small.heightTwips - 1080);
  EXPECT_EQ(form.minimumWidth(), form.width());
  EXPECT_EQ(form.minimumHeight(), form.height());
}

// Windows started while the first runs open one and two steps (360 twips) down and to the right of it,
// by turns, within the screen's margins that start-up leaves.
TEST(WindowSize, AWindowStartedBesideOthersOpensOffsetFromThem) {
  WindowHarness first;
  const QPoint place = first.Form().pos();
  EXPECT_EQ(place, QPoint(48, 24));
  WindowHarness second(first.process);
  EXPECT_EQ(second.Form().pos(), place + QPoint(24, 24));
  WindowHarness third(first.process);
  EXPECT_EQ(third.Form().pos(), place + QPoint(48, 48));
  EXPECT_EQ(third.Form().size(), first.Form().size());
  WindowHarness fourth(first.process);
  EXPECT_EQ(fourth.Form().pos(), place + QPoint(24, 24));
}

}  // namespace
}  // namespace vitrello::testing
