// SPDX-License-Identifier: GPL-3.0-or-later
// The toolbar's pictures at the display scales 1, 1.5, 2 and 3: each drawn from its shapes at the
// device pixels of that scale, in the 16 standard colours, with the same raised and sunken faces.
#include <gtest/gtest.h>

#include <set>

#include "app/toolbar_pictures.h"

namespace vitrello::testing {
namespace {

const std::set<QRgb> kSixteen{qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),   qRgb(128, 128, 0),
                               qRgb(0, 0, 128),     qRgb(128, 0, 128),   qRgb(0, 128, 128), qRgb(192, 192, 192),
                               qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),   qRgb(255, 255, 0),
                               qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255), qRgb(255, 255, 255)};

TEST(ToolbarPictures, EachScaleHasItsOwnDevicePixelsInTheSixteenColours) {
  for (double scale : {1.0, 1.5, 2.0, 3.0}) {
    for (int index : {21, 22, 23, 41, 42, 43}) {
      SCOPED_TRACE("picture " + std::to_string(index) + " at " + std::to_string(scale));
      const QImage picture = ToolbarPicture(index, scale).convertToFormat(QImage::Format_RGB32);
      EXPECT_EQ(picture.size(), QSize(static_cast<int>(24 * scale + 0.5), static_cast<int>(22 * scale + 0.5)));
      EXPECT_EQ(picture.devicePixelRatio(), scale);
      int outside = 0;
      for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) outside += kSixteen.count(picture.pixel(x, y)) ? 0 : 1;
      }
      EXPECT_EQ(outside, 0);
      // The face's edges are as wide as a 1x pixel: lit top-left and black bottom-right when raised, dark
      // top-left when sunken.
      const int s = static_cast<int>(scale);
      if (s != scale) continue;
      const bool pressed = index > 40;
      for (int i = 0; i < s; ++i) {
        EXPECT_EQ(picture.pixel(10 * s, i), pressed ? qRgb(128, 128, 128) : qRgb(255, 255, 255));
        EXPECT_EQ(picture.pixel(10 * s, picture.height() - 1 - i), pressed ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        EXPECT_EQ(picture.pixel(10 * s, s + i), pressed ? qRgb(0, 0, 0) : qRgb(192, 192, 192));
      }
    }
  }
}

// At 2 and 3 the shapes are drawn anew, finer than the 1x picture made larger: somewhere a 1x pixel's
// block of device pixels holds more than one colour.
TEST(ToolbarPictures, TheLargerPicturesAreDrawnFromTheShapesNotEnlarged) {
  for (int scale : {2, 3}) {
    for (int index : {21, 23}) {
      const QImage picture = ToolbarPicture(index, scale).convertToFormat(QImage::Format_RGB32);
      int mixed = 0;
      for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 24; ++x) {
          std::set<QRgb> block;
          for (int dy = 0; dy < scale; ++dy) {
            for (int dx = 0; dx < scale; ++dx) block.insert(picture.pixel(x * scale + dx, y * scale + dy));
          }
          mixed += block.size() > 1 ? 1 : 0;
        }
      }
      EXPECT_GT(mixed, 10) << index << " at " << scale;
    }
  }
}

}  // namespace
}  // namespace vitrello::testing
