// SPDX-License-Identifier: GPL-3.0-or-later
// The icon's shapes, drawn with QPainter and written as SVG elements.
#include "app/program_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QString>
#include <vector>

namespace vitrello {

namespace {

// Builds one list of simple shapes and renders it in two ways, as pixels and as SVG text, so that
// both show the same icon. Shapes() gives the list from back to front; Draw paints an entry and
// SvgElement writes it, both reading the points by the entry's kind, so a new kind needs a case in
// each. No state is kept between calls, and ProgramIcon draws each size from the shapes instead of
// shrinking one picture.
constexpr double kCanvas = 256;

struct Shape {
  enum class Kind { kRect, kCircle, kPolygon } kind;
  std::vector<QPointF> points;  // rect: top-left and size; circle: centre and (radius, 0); polygon: corners
  QColor fill;                  // invalid: none
  QColor stroke;                // invalid: none
  double strokeWidth = 0;
};

std::vector<Shape> Shapes() {
  const QColor white(255, 255, 255);
  const QColor check(198, 198, 198);
  std::vector<Shape> shapes;
  // The board that stands for transparency: 4 x 4 checks.
  shapes.push_back({Shape::Kind::kRect, {{16, 16}, {224, 224}}, white, {}, 0});
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      // Odd sums give eight grey squares on the white board. Column 1 starts at 16 + 56 = 72, and
      // column 3 ends at 184 + 56 = 240, the board's right edge.
      if ((row + column) % 2 == 1) {
        shapes.push_back({Shape::Kind::kRect, {{16.0 + 56 * column, 16.0 + 56 * row}, {56, 56}}, check, {}, 0});
      }
    }
  }
  // The hills' outer feet meet the frame's inner edge: half of its 14 wide stroke lies inside its
  // rectangle, so that edge is at x = 44 + 7 = 51 and 212 - 7 = 205, y = 204 - 7 = 197.
  shapes.push_back({Shape::Kind::kPolygon, {{51, 197}, {110, 106}, {170, 197}}, QColor(46, 139, 58), {}, 0});
  shapes.push_back({Shape::Kind::kPolygon, {{124, 197}, {164, 140}, {205, 197}}, QColor(31, 107, 42), {}, 0});
  shapes.push_back({Shape::Kind::kCircle, {{166, 94}, {22, 0}}, QColor(232, 64, 42), {}, 0});
  // The picture's frame, over the edges of the hills.
  shapes.push_back({Shape::Kind::kRect, {{44, 52}, {168, 152}}, {}, QColor(28, 46, 110), 14});
  return shapes;
}

QString Number(double value) { return QString::number(value, 'g', 6); }

QString SvgPaint(const Shape& shape) {
  // SVG fills a shape black when the attribute is absent, so "none" is spelled out; the frame
  // would otherwise cover the picture.
  QString paint = " fill=\"" + (shape.fill.isValid() ? shape.fill.name() : QString("none")) + "\"";
  if (shape.stroke.isValid()) {
    paint += " stroke=\"" + shape.stroke.name() + "\" stroke-width=\"" + Number(shape.strokeWidth) + "\"";
  }
  return paint;
}

QString SvgElement(const Shape& shape) {
  const std::vector<QPointF>& p = shape.points;
  switch (shape.kind) {
    case Shape::Kind::kRect:
      return "<rect x=\"" + Number(p[0].x()) + "\" y=\"" + Number(p[0].y()) + "\" width=\"" + Number(p[1].x()) +
             "\" height=\"" + Number(p[1].y()) + "\"" + SvgPaint(shape) + "/>";
    case Shape::Kind::kCircle:
      return "<circle cx=\"" + Number(p[0].x()) + "\" cy=\"" + Number(p[0].y()) + "\" r=\"" + Number(p[1].x()) + "\"" +
             SvgPaint(shape) + "/>";
    case Shape::Kind::kPolygon: {
      QStringList corners;
      for (const QPointF& corner : p) corners << Number(corner.x()) + "," + Number(corner.y());
      return "<polygon points=\"" + corners.join(' ') + "\"" + SvgPaint(shape) + "/>";
    }
  }
  return {};
}

void Draw(QPainter& painter, const Shape& shape) {
  painter.setBrush(shape.fill.isValid() ? QBrush(shape.fill) : QBrush(Qt::NoBrush));
  if (shape.stroke.isValid()) {
    QPen pen(shape.stroke, shape.strokeWidth);
    // QPen bevels corners by default while SVG miters them; this keeps the frame's corners square
    // in both.
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
  } else {
    painter.setPen(Qt::NoPen);
  }
  const std::vector<QPointF>& p = shape.points;
  switch (shape.kind) {
    case Shape::Kind::kRect: painter.drawRect(QRectF(p[0], QSizeF(p[1].x(), p[1].y()))); break;
    case Shape::Kind::kCircle: painter.drawEllipse(p[0], p[1].x(), p[1].x()); break;
    case Shape::Kind::kPolygon: painter.drawPolygon(QPolygonF(QList<QPointF>(p.begin(), p.end()))); break;
  }
}

}  // namespace

QImage ProgramIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // kCanvas is a double, so the quotient keeps its fraction: size 16 gives 0.0625, and the frame's
  // stroke becomes 0.875 pixels wide.
  painter.scale(size / kCanvas, size / kCanvas);
  for (const Shape& shape : Shapes()) Draw(painter, shape);
  painter.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray ProgramIconSvg() {
  // The sizes and the viewBox repeat kCanvas as text and must change with it.
  QString svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
                "  <title>Vitrello</title>\n";
  for (const Shape& shape : Shapes()) svg += "  " + SvgElement(shape) + "\n";
  svg += "</svg>\n";
  return svg.toUtf8();
}

QIcon ProgramIcon() {
  QIcon icon;
  // A QPixmap needs a running QGuiApplication, so this cannot be called before one exists.
  for (int size : kProgramIconSizes) icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
  return icon;
}

}  // namespace vitrello
