// SPDX-License-Identifier: GPL-3.0-or-later
// The zoom's arithmetic: its steps, the zoom that fits, and which image pixel each device pixel shows at
// display scales 1, 1.5 and 2, with the device pixel that a press's position lies in.
#include <gtest/gtest.h>

#include "app/view_zoom.h"

namespace vitrello::testing {
namespace {

TEST(ViewZoom, StepsGoThroughPowersOfTwoFromAnyZoomAndStopAtTheEnds) {
  struct Case { Zoom from, in, out; };
  const Case cases[] = {
      {{1, 1}, {2, 1}, {1, 2}},    {{16, 1}, {16, 1}, {8, 1}},  {{1, 16}, {1, 8}, {1, 16}},
      {{3, 1}, {4, 1}, {2, 1}},    {{49, 400}, {1, 8}, {1, 16}},  // a fit between steps
      {{1, 30}, {1, 16}, {1, 30}},                                // a fit below the smallest step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from.num) + "/" + std::to_string(c.from.den));
    EXPECT_EQ(ZoomInStep(c.from), c.in);
    EXPECT_EQ(ZoomOutStep(c.from), c.out);
  }
  EXPECT_EQ(MakeZoom(6, 4), (Zoom{3, 2}));
  EXPECT_EQ(MakeZoom(0, 4), kActualSize);
}

TEST(ViewZoom, TheFitIsTheNarrowerRatioExactBelowOneAndWholeAbove) {
  struct Case { std::int64_t width, height, viewWidth, viewHeight; Zoom zoom; };
  const Case cases[] = {
      {8000, 6000, 980, 780, {49, 400}},  // the width decides: 980 / 8000
      {8000, 6000, 1200, 780, {13, 100}},  // the height: 780 / 6000
      {500, 356, 500, 356, {1, 1}},
      {100, 100, 500, 356, {3, 1}},
      {1, 1, 500, 356, {16, 1}},
      {32767, 2, 980, 780, {140, 4681}},  // 980 / 32767
  };
  for (const Case& c : cases) {
    const Zoom zoom = FitZoom(c.width, c.height, c.viewWidth, c.viewHeight);
    EXPECT_EQ(zoom, c.zoom) << c.width << " x " << c.height;
    EXPECT_LE(ZoomedLength(c.width, zoom), c.viewWidth);
    EXPECT_LE(ZoomedLength(c.height, zoom), c.viewHeight);
  }
  EXPECT_EQ(ZoomedLength(8000, Zoom{49, 400}), 980);
  EXPECT_EQ(ZoomedLength(3, Zoom{1, 16}), 1);  // never less than a pixel
  EXPECT_EQ(ZoomedLength(0, Zoom{1, 16}), 0);
}

// Device pixel d of a view at `origin` screen pixels shows image pixel PixelAt(d): the one under its
// centre. At 1.5, image pixels take 2 and 1 device pixels by turns; at 2, two each.
TEST(ViewZoom, EachDevicePixelShowsTheImagePixelUnderItsCentre) {
  struct Case { const char* name; Zoom zoom; double scale; std::int64_t origin; std::int64_t firstDevice;
                std::vector<std::int64_t> pixels; };
  const Case cases[] = {
      {"1:1 at 1", {1, 1}, 1, 11, 11, {0, 1, 2, 3, 4, 5}},
      {"1:1 at 2", {1, 1}, 2, 11, 22, {0, 0, 1, 1, 2, 2}},
      {"1:1 at 1.5", {1, 1}, 1.5, 11, 16, {0, 0, 1, 2, 2, 3}},  // the view starts half a device pixel in
      {"2 at 1.5", {2, 1}, 1.5, 10, 15, {0, 0, 0, 1, 1, 1}},
      {"1/2 at 2", {1, 2}, 2, 0, 0, {0, 1, 2, 3, 4, 5}},
      {"1/4 at 1", {1, 4}, 1, 0, 0, {2, 6, 10, 14, 18, 22}},     // the middle of the four each shows
      {"scrolled", {4, 1}, 1, -10, 0, {2, 2, 3, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ViewAxis axis(c.zoom, DeviceScaleOf(c.scale), c.origin);
    for (std::size_t i = 0; i < c.pixels.size(); ++i) {
      EXPECT_EQ(axis.PixelAt(c.firstDevice + static_cast<std::int64_t>(i)), c.pixels[i]) << i;
    }
  }
}

// X reports a press in whole device pixels, which Qt divides by the scale: the quotient's rounding never
// moves the press to the device pixel before.
TEST(ViewZoom, APositionIsTheDevicePixelItLiesIn) {
  for (double scale : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
    const ViewAxis axis(kActualSize, DeviceScaleOf(scale), 0);
    for (int device = 0; device < 2000; ++device) {
      ASSERT_EQ(axis.DevicePixelOf(device / scale), device) << scale;
      ASSERT_EQ(axis.DevicePixelOf((device + 0.5) / scale), device) << scale;
    }
  }
  EXPECT_EQ(ViewAxis(Zoom{1, 8}, DeviceScaleOf(1), 0).Span(), 8);
  EXPECT_EQ(ViewAxis(Zoom{1, 8}, DeviceScaleOf(2), 0).Span(), 4);
  EXPECT_EQ(ViewAxis(Zoom{2, 1}, DeviceScaleOf(1.5), 0).Span(), 1);
}

// The drawing follows the same mapping, with the checkerboard of what a save makes transparent in
// squares of 8 screen pixels at any zoom.
TEST(ViewZoom, TheDrawingShowsEachDevicePixelsImagePixelAndTheCheckerboardOnTheScreen) {
  QImage picture(4, 2, QImage::Format_Indexed8);
  picture.setColorTable({qRgb(10, 0, 0), qRgb(20, 0, 0), qRgb(30, 0, 0), qRgb(40, 0, 0)});
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) picture.scanLine(y)[x] = static_cast<std::uint8_t>(x);
  }
  const ViewAxis across(Zoom{4, 1}, DeviceScaleOf(1), 0);
  const ViewAxis down(Zoom{4, 1}, DeviceScaleOf(1), 0);
  const QImage drawn = DrawView(picture, {}, across, down, QRect(2, 0, 20, 8), qRgb(1, 2, 3));
  ASSERT_EQ(drawn.size(), QSize(20, 8));
  EXPECT_EQ(drawn.pixel(0, 0), qRgb(10, 0, 0));   // device column 2: image pixel 0
  EXPECT_EQ(drawn.pixel(2, 7), qRgb(20, 0, 0));   // column 4: pixel 1
  EXPECT_EQ(drawn.pixel(13, 3), qRgb(40, 0, 0));  // column 15: pixel 3
  EXPECT_EQ(drawn.pixel(14, 3), qRgb(1, 2, 3));   // column 16: beyond the picture

  const std::vector<std::uint8_t> checkered{0, 1, 1, 1, 0, 0, 0, 0};
  const QImage preview = DrawView(picture, checkered, across, down, QRect(0, 0, 16, 8), 0);
  EXPECT_EQ(preview.pixel(3, 0), qRgb(10, 0, 0));
  EXPECT_EQ(preview.pixel(4, 0), qRgb(255, 255, 255));   // screen square (0, 0)
  EXPECT_EQ(preview.pixel(8, 0), qRgb(204, 204, 204));   // square (1, 0)
  EXPECT_EQ(preview.pixel(15, 3), qRgb(204, 204, 204));
}

}  // namespace
}  // namespace vitrello::testing
