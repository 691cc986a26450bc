// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/toolbar_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QVector>
#include <cmath>

namespace vitrello {

namespace {

// The 16 standard colours.
const QVector<QRgb>& StandardColors() {
  static const QVector<QRgb> colors{
      qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
      qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
      qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
      qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
  return colors;
}

QImage ToSixteenColors(const QImage& image) {
  return image.convertToFormat(QImage::Format_Indexed8, StandardColors(),
                               Qt::ThresholdDither | Qt::AvoidDither);
}

// The picture is drawn in the 1x picture's pixels, scaled. Fills cover whole pixels at any scale; a
// shape and its outline, which at 1x colours the pixels right of and below its edges, are moved half a
// pixel there when scaled, so that the outline is centred on the edge of a shape just as large.
struct Pen {
  QPainter& painter;
  bool scaled;

  // Fills `shape` with `fill` and outlines it in `outline`.
  void Shape(const QPolygonF& shape, const QBrush& fill, const QPen& outline) const {
    painter.save();
    if (scaled) painter.translate(0.5, 0.5);
    painter.setPen(outline);
    painter.setBrush(fill);
    painter.drawPolygon(shape);
    painter.restore();
  }
  void Stroke(const QPainterPath& path, const QPen& outline) const {
    painter.save();
    if (scaled) painter.translate(0.5, 0.5);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
  }
};

// The button face, raised or sunken: grey, with its two-pixel edges lit and shaded.
void DrawFace(QPainter& painter, bool pressed) {
  const int w = kToolbarPictureWidth;
  const int h = kToolbarPictureHeight;
  painter.fillRect(0, 0, w, h, QColor(192, 192, 192));
  QColor topLeft = pressed ? QColor(128, 128, 128) : QColor(255, 255, 255);
  QColor bottomRight = pressed ? QColor(255, 255, 255) : QColor(0, 0, 0);
  painter.fillRect(0, 0, w - 1, 1, topLeft);
  painter.fillRect(0, 0, 1, h - 1, topLeft);
  painter.fillRect(0, h - 1, w, 1, bottomRight);
  painter.fillRect(w - 1, 0, 1, h, bottomRight);
  const QColor inner = pressed ? QColor(0, 0, 0) : QColor(128, 128, 128);
  if (pressed) {
    painter.fillRect(1, 1, w - 3, 1, inner);
    painter.fillRect(1, 1, 1, h - 3, inner);
  } else {
    painter.fillRect(1, h - 2, w - 2, 1, inner);
    painter.fillRect(w - 2, 1, 1, h - 2, inner);
  }
}

void DrawFolder(const Pen& pen) {
  const QPen black(QColor(0, 0, 0));
  pen.Shape(QPolygonF({{4, 7}, {8, 7}, {9, 8}, {14, 8}, {14, 17}, {4, 17}}), QColor(255, 255, 0), black);
  pen.Shape(QPolygonF({{4, 17}, {7, 11}, {18, 11}, {14, 17}}), QColor(128, 128, 0), black);
  // The curved arrow, out of the folder to the upper right.
  QPainterPath arc;
  arc.moveTo(11, 7);
  arc.quadTo(13, 2, 18, 4);
  pen.Stroke(arc, QPen(QColor(0, 0, 128), 1));
  pen.Shape(QPolygonF({{17, 2}, {20, 5}, {16, 6}}), QColor(0, 0, 128), QPen(QColor(0, 0, 128), 1));
}

void DrawDisk(const Pen& pen) {
  const QPen black(QColor(0, 0, 0));
  auto box = [](qreal x, qreal y, qreal w, qreal h) { return QPolygonF(QRectF(x, y, w, h)); };
  pen.Shape(box(5, 4, 13, 13), QColor(0, 0, 128), black);
  pen.Shape(box(7, 4, 9, 6), QColor(255, 255, 255), black);
  pen.Shape(box(8, 12, 7, 5), QColor(192, 192, 192), black);
  pen.painter.fillRect(12, 13, 2, 3, QColor(0, 0, 128));
}

void DrawQuestionMark(QPainter& painter) {
  QFont font("DejaVu Sans");
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(17);
  font.setBold(true);
  painter.setFont(font);
  QRect box(0, 0, kToolbarPictureWidth, kToolbarPictureHeight);
  painter.setPen(QColor(0, 0, 0));
  painter.drawText(box.translated(1, 1), Qt::AlignCenter, "?");
  painter.setPen(QColor(0, 255, 255));
  painter.drawText(box, Qt::AlignCenter, "?");
}

}  // namespace

QImage ToolbarPicture(int index, qreal scale) {
  int role = index % 20;  // 1 open, 2 save, 3 help
  bool pressed = index > 40;
  QImage image(static_cast<int>(std::lround(kToolbarPictureWidth * scale)),
               static_cast<int>(std::lround(kToolbarPictureHeight * scale)), QImage::Format_RGB32);
  QPainter painter(&image);
  painter.scale(scale, scale);
  const Pen pen{painter, scale != 1};
  DrawFace(painter, pressed);
  if (pressed) painter.translate(1, 1);
  switch (role) {
    case 1: DrawFolder(pen); break;
    case 2: DrawDisk(pen); break;
    default: DrawQuestionMark(painter); break;
  }
  painter.end();
  QImage sixteen = ToSixteenColors(image);
  sixteen.setDevicePixelRatio(scale);
  return sixteen;
}

}  // namespace vitrello
