// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qimage_convert.h"

#include <algorithm>

#include "codecs/alpha_flattening.h"

namespace vitrello {

// Copies pictures between the engine's tightly packed pixel vector and QImage, whose rows may be
// padded, one row at a time. Paletted pictures stay indices plus a colour table in both
// directions; the rest pass as three bytes per pixel, after any alpha has been flattened. The
// results own their pixels.
QImage ToQImage(const Image& image) {
  if (image.IsPaletted()) {
    QImage shown(image.width, image.height, QImage::Format_Indexed8);
    QVector<QRgb> colors;
    for (Rgb c : image.palette) colors.push_back(qRgb(c.red, c.green, c.blue));
    shown.setColorTable(colors);
    for (int y = 0; y < image.height; ++y) {
      std::copy_n(image.pixels.data() + static_cast<std::size_t>(y) * image.width, image.width, shown.scanLine(y));
    }
    return shown;
  }
  QImage shown(image.width, image.height, QImage::Format_RGB888);
  for (int y = 0; y < image.height; ++y) {
    // QImage pads each row to a multiple of four bytes: a row 5 pixels wide has 15 bytes here but
    // takes 16 there, so one copy of the whole block would skew the picture.
    std::copy_n(image.pixels.data() + static_cast<std::size_t>(y) * image.width * 3, image.width * 3,
                shown.scanLine(y));
  }
  return shown;
}

Image FromQImage(const QImage& source) {
  Image image;
  image.width = source.width();
  image.height = source.height();
  // An indexed image without a colour table has no colours to keep and takes the true colour path
  // below.
  if (source.format() == QImage::Format_Indexed8 && !source.colorTable().isEmpty()) {
    for (QRgb c : source.colorTable()) {
      image.palette.push_back(Rgb{static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                                  static_cast<std::uint8_t>(qBlue(c))});
    }
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
      std::copy_n(source.constScanLine(y), image.width, image.pixels.data() + static_cast<std::size_t>(y) * image.width);
    }
    return image;
  }
  const bool alpha = source.hasAlphaChannel();
  const int channels = alpha ? 4 : 3;
  QImage samples = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  const std::size_t row = static_cast<std::size_t>(image.width) * channels;
  image.pixels.resize(row * image.height);
  for (int y = 0; y < image.height; ++y) {
    std::copy_n(samples.constScanLine(y), row, image.pixels.data() + static_cast<std::size_t>(y) * row);
  }
  // The background colour is worked out from the four-channel samples, before FlattenOnto is given
  // them to change.
  if (alpha) FlattenOnto(image.pixels, TransparentColor(image.pixels));
  return image;
}

QColor PackedToColor(std::int32_t packed) {
  Rgb color = UnpackRgb(packed);
  return QColor(color.red, color.green, color.blue);
}

}  // namespace vitrello
