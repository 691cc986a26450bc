// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/toolbar_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QVector>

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

void DrawFace(QPainter& painter, bool pressed) {
  const int w = kToolbarPictureWidth;
  const int h = kToolbarPictureHeight;
  painter.fillRect(0, 0, w, h, QColor(192, 192, 192));
  QColor topLeft = pressed ? QColor(128, 128, 128) : QColor(255, 255, 255);
  QColor bottomRight = pressed ? QColor(255, 255, 255) : QColor(0, 0, 0);
  painter.setPen(topLeft);
  painter.drawLine(0, 0, w - 2, 0);
  painter.drawLine(0, 0, 0, h - 2);
  painter.setPen(bottomRight);
  painter.drawLine(0, h - 1, w - 1, h - 1);
  painter.drawLine(w - 1, 0, w - 1, h - 1);
  painter.setPen(pressed ? QColor(0, 0, 0) : QColor(128, 128, 128));
  if (pressed) {
    painter.drawLine(1, 1, w - 3, 1);
    painter.drawLine(1, 1, 1, h - 3);
  } else {
    painter.drawLine(1, h - 2, w - 2, h - 2);
    painter.drawLine(w - 2, 1, w - 2, h - 2);
  }
}

void DrawFolder(QPainter& painter) {
  painter.setPen(QColor(0, 0, 0));
  painter.setBrush(QColor(255, 255, 0));
  painter.drawPolygon(QPolygon({{4, 7}, {8, 7}, {9, 8}, {14, 8}, {14, 17}, {4, 17}}));
  painter.setBrush(QColor(128, 128, 0));
  painter.drawPolygon(QPolygon({{4, 17}, {7, 11}, {18, 11}, {14, 17}}));
  // The curved arrow, out of the folder to the upper right.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(0, 0, 128), 1));
  QPainterPath arc;
  arc.moveTo(11, 7);
  arc.quadTo(13, 2, 18, 4);
  painter.drawPath(arc);
  painter.setBrush(QColor(0, 0, 128));
  painter.drawPolygon(QPolygon({{17, 2}, {20, 5}, {16, 6}}));
}

void DrawDisk(QPainter& painter) {
  painter.setPen(QColor(0, 0, 0));
  painter.setBrush(QColor(0, 0, 128));
  painter.drawRect(5, 4, 13, 13);
  painter.setBrush(QColor(255, 255, 255));
  painter.drawRect(7, 4, 9, 6);
  painter.setBrush(QColor(192, 192, 192));
  painter.drawRect(8, 12, 7, 5);
  painter.fillRect(12, 13, 2, 3, QColor(0, 0, 128));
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

QImage ToolbarPicture(int index) {
  int role = index % 20;  // 1 open, 2 save, 3 help
  bool pressed = index > 40;
  QImage image(kToolbarPictureWidth, kToolbarPictureHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  DrawFace(painter, pressed);
  if (pressed) painter.translate(1, 1);
  switch (role) {
    case 1: DrawFolder(painter); break;
    case 2: DrawDisk(painter); break;
    default: DrawQuestionMark(painter); break;
  }
  painter.end();
  return ToSixteenColors(image);
}

}  // namespace vitrello
