// SPDX-License-Identifier: GPL-3.0-or-later
// Presses on the picture with the real pointer, at the display scale the run gives and at several zooms:
// each press reads the image pixel that the screen shows under the pointer, and its right-hand
// neighbour as colour 1.
#include <gtest/gtest.h>

#include <QLabel>

#include "tests/gui/scripted_services.h"
#include "tests/support/test_images.h"
#include "tests/real_events/x_display.h"

namespace vitrello::testing {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 24;

// Every pixel's neighbours, right and below, have other colours: pixel (x, y) has index
// x + 64 * (y % 4), and entry i is (i, 255 - i, 37 i mod 256), no two alike.
Image StripedPicture() {
  return IndexedPicture(
      kWidth, kHeight,
      [](int i) {
        const auto byte = [](int value) { return static_cast<std::uint8_t>(value % 256); };
        return Rgb{byte(i), byte(255 - i), byte(i * 37)};
      },
      [](int x, int y) { return x + 64 * (y % 4); });
}

std::int64_t Packed(Rgb c) { return c.red + 256 * c.green + 65536 * c.blue; }

class RealPresses : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.OpenPicture(picture);
    ASSERT_TRUE(form.ViewHasPicture());
    ShowOnScreen(form);
  }

  // The image pixel whose colour `shown` is, if any.
  std::optional<QPoint> PixelOfColour(QRgb shown) const {
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        Rgb c = picture.palette[picture.pixels[y * kWidth + x]];
        if (qRgb(c.red, c.green, c.blue) == ((shown & 0xffffff) | 0xff000000)) return QPoint(x, y);
      }
    }
    return std::nullopt;
  }

  // Presses at each device pixel of the window's rows `rows` and columns `columns` and expects colour 0
  // to be what the screen shows there and colour 1 its image pixel's right-hand neighbour.
  void ExpectPressesReadTheScreen(const std::vector<int>& columns, const std::vector<int>& rows) {
    const QImage screen = Screenshot();
    for (int row : rows) {
      for (int column : columns) {
        const QPoint at = ScreenPixel(form, QPoint(column, row));
        const QRgb shown = screen.pixel(at);
        const std::optional<QPoint> pixel = PixelOfColour(shown);
        SCOPED_TRACE("device pixel " + std::to_string(column) + "," + std::to_string(row));
        ASSERT_TRUE(pixel.has_value()) << "the screen shows " << std::hex << shown << " there";
        form.Clrlong[0]->setText("unpressed");
        Click(at);
        ASSERT_TRUE(WaitUntil([&] { return form.Clrlong[0]->text() != "unpressed"; }));
        EXPECT_EQ(form.Clrlong[0]->text().toLongLong(), Packed({static_cast<std::uint8_t>(qRed(shown)),
                                                               static_cast<std::uint8_t>(qGreen(shown)),
                                                               static_cast<std::uint8_t>(qBlue(shown))}));
        const Rgb right = picture.palette[picture.pixels[pixel->y() * kWidth + pixel->x() + 1]];
        EXPECT_EQ(form.Clrlong[1]->text().toLongLong(), Packed(right));
      }
    }
  }

  // Along one axis of Picture1, the first and the last device pixel that each of `count` image pixels
  // from `first` takes at `pixel` device pixels an image pixel.
  std::vector<int> DevicePixels(double origin, int first, int count, double pixel) const {
    std::vector<int> pixels;
    for (int i = first; i < first + count; ++i) {
      const int start = static_cast<int>(std::ceil(origin + i * pixel));
      const int end = static_cast<int>(std::ceil(origin + (i + 1) * pixel)) - 1;
      pixels.push_back(start);
      if (end > start) pixels.push_back(end);
    }
    return pixels;
  }

  Image picture = StripedPicture();
  WindowHarness harness;
  GIFForm& form = harness.Form();
};

// At each zoom where a device pixel shows one image pixel: 1/2 (at scales of 2 and more), 1, 2 and 4.
TEST_F(RealPresses, APressReadsTheImagePixelThatTheScreenShowsUnderThePointer) {
  const double scale = form.devicePixelRatioF();
  for (Zoom zoom : {Zoom{1, 2}, Zoom{1, 1}, Zoom{2, 1}, Zoom{4, 1}}) {
    if (scale * zoom.num < zoom.den) continue;
    SCOPED_TRACE("zoom " + std::to_string(zoom.num) + "/" + std::to_string(zoom.den));
    form.SetViewZoom(zoom, QPointF());
    ASSERT_EQ(form.ViewZoom(), zoom);
    ShowOnScreen(form);
    // Both ends of three image pixels across and of two down.
    const double pixel = scale * static_cast<double>(zoom.num) / static_cast<double>(zoom.den);
    const QPointF origin = DeviceOrigin(*form.Picture1);
    ExpectPressesReadTheScreen(DevicePixels(origin.x(), 10, 3, pixel), DevicePixels(origin.y(), 5, 2, pixel));
  }
}

}  // namespace
}  // namespace vitrello::testing
