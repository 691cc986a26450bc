// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVariant>
#include <array>
#include <cmath>

#include "base/runtime_error.h"
#include "base/twips.h"

namespace vitrello {

namespace {

// Places widgets from measures in twips and paints the picture box and the line. A twips measure
// is stored on the widget as a dynamic property under one of these names, and Apply turns the four
// of them into pixel geometry. The picture box's setters only store state and ask for a repaint;
// paintEvent then draws from that state. Painting and PixelUnder both map through ViewAxis with
// the box's zoom, display scale and origin, so a press finds the pixel that was drawn there.
constexpr const char* kLeft = "twipsLeft";
constexpr const char* kTop = "twipsTop";
constexpr const char* kWidth = "twipsWidth";
constexpr const char* kHeight = "twipsHeight";

// A widget that was never given this measure has no such property, so the callers pass its present
// pixel geometry, converted to twips, as the fallback.
double Kept(const QWidget* widget, const char* name, double fallback) {
  QVariant value = widget->property(name);
  return value.isValid() ? value.toDouble() : fallback;
}

}  // namespace

// Widgets already placed keep their pixel geometry until they are next placed or moved; only later
// conversions use the new scale.
void TwipsLayout::SetScale(double twipsPerPixelX, double twipsPerPixelY) {
  perPixelX_ = twipsPerPixelX;
  perPixelY_ = twipsPerPixelY;
}

int TwipsLayout::ToPixelsX(double twips) const { return TwipsToPixels(twips, perPixelX_); }

int TwipsLayout::ToPixelsY(double twips) const { return TwipsToPixels(twips, perPixelY_); }

void TwipsLayout::Place(QWidget* widget, double left, double top, double width, double height) const {
  widget->setProperty(kLeft, left);
  widget->setProperty(kTop, top);
  widget->setProperty(kWidth, width);
  widget->setProperty(kHeight, height);
  Apply(widget);
}

double TwipsLayout::Left(const QWidget* widget) const { return Kept(widget, kLeft, widget->x() * perPixelX_); }

double TwipsLayout::Top(const QWidget* widget) const { return Kept(widget, kTop, widget->y() * perPixelY_); }

double TwipsLayout::Width(const QWidget* widget) const {
  return Kept(widget, kWidth, widget->width() * perPixelX_);
}

double TwipsLayout::Height(const QWidget* widget) const {
  return Kept(widget, kHeight, widget->height() * perPixelY_);
}

void TwipsLayout::SetLeft(QWidget* widget, double left) const {
  widget->setProperty(kLeft, left);
  Apply(widget);
}

void TwipsLayout::SetTop(QWidget* widget, double top) const {
  widget->setProperty(kTop, top);
  Apply(widget);
}

void TwipsLayout::SetWidth(QWidget* widget, double width) const {
  // The check comes before the property is stored, so a refused width leaves both the kept value
  // and the geometry as they were.
  if (width < 0) Raise(kErrInvalidProperty);
  widget->setProperty(kWidth, width);
  Apply(widget);
}

void TwipsLayout::SetHeight(QWidget* widget, double height) const {
  if (height < 0) Raise(kErrInvalidProperty);
  widget->setProperty(kHeight, height);
  Apply(widget);
}

void TwipsLayout::Apply(QWidget* widget) const {
  int left = ToPixelsX(Left(widget));
  int top = ToPixelsY(Top(widget));
  // The far edges are converted from the sum in twips, not from the width alone, so two widgets
  // that share an edge in twips also share it in pixels. At 15 twips a pixel, left 150 and width
  // 300 give edges 10 and 30, hence 20 pixels.
  int right = ToPixelsX(Left(widget) + Width(widget));
  int bottom = ToPixelsY(Top(widget) + Height(widget));
  widget->setGeometry(left, top, right - left, bottom - top);
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent), backColor_(palette().color(QPalette::Base)) {
  // Without tracking, Qt sends move events only while a button is held down.
  setMouseTracking(true);
}

void PictureBox::SetBackColor(QColor color) {
  backColor_ = color;
  update();
}

void PictureBox::SetBorder(bool border) {
  border_ = border;
  update();
}

void PictureBox::SetPicture(const QImage& picture) {
  picture_ = picture;
  // The mask was matched to the old picture's size, so it cannot outlive that picture.
  checkered_.clear();
  update();
}

void PictureBox::ClearPicture() {
  picture_ = QImage();
  checkered_.clear();
  update();
}

void PictureBox::SetCheckered(std::vector<std::uint8_t> mask) {
  if (mask.empty() && checkered_.empty()) return;
  // Widened before multiplying, so that a large picture does not overflow int. A 4 by 3 picture
  // takes a mask of 12 bytes; with no picture the count is 0 and every mask ends up empty.
  const auto pixels = static_cast<std::size_t>(picture_.width()) * static_cast<std::size_t>(picture_.height());
  if (mask.size() != pixels) mask.clear();
  checkered_ = std::move(mask);
  update();
}

void PictureBox::SetZoom(Zoom zoom) {
  zoom_ = zoom;
  update();
}

QPoint PictureBox::PixelUnder(QPointF position, QPointF scenePosition) const {
  const QPointF origin = mapTo(window(), QPoint(0, 0));
  const QPointF fromScene = scenePosition - origin;
  // A real press differs from the box position by less than a pixel, through rounding, and keeps
  // its finer scene position. With the box at (100, 50), an event sent directly at (10, 20) has
  // the scene position (10, 20), which gives (-90, -30) here, so it is rebuilt as (110, 70).
  if (std::abs(fromScene.x() - position.x()) > 1 || std::abs(fromScene.y() - position.y()) > 1) {
    scenePosition = position + origin;
  }
  const DeviceScale scale = DeviceScaleOf(devicePixelRatioF());
  const ViewAxis across(zoom_, scale, static_cast<std::int64_t>(origin.x()));
  const ViewAxis down(zoom_, scale, static_cast<std::int64_t>(origin.y()));
  return QPoint(static_cast<int>(across.PixelAt(across.DevicePixelOf(scenePosition.x()))),
                static_cast<int>(down.PixelAt(down.DevicePixelOf(scenePosition.y()))));
}

void PictureBox::SetCrossHair(std::optional<QPoint> pixel) {
  if (pixel == crossHair_) return;
  crossHair_ = pixel;
  update();
}

// Only the exposed part is drawn, device pixel by device pixel: a picture of many megapixels inside a
// small viewport costs what the viewport shows, at every zoom and scroll step.
void PictureBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect exposed = event->rect();
  if (picture_.isNull()) {
    painter.fillRect(exposed, backColor_);
  } else {
    DrawPicture(painter, exposed);
  }
  // The cross-hair goes over the picture and the border over both, so this order must stay.
  if (crossHair_ && !picture_.isNull()) DrawCrossHair(painter);
  if (border_) {
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
  }
}

// The painter's device transform gives the display scale and the box's place on its device; the
// exposed part is drawn there in device pixels and put down as they are.
void PictureBox::DrawPicture(QPainter& painter, const QRect& exposed) const {
  const QTransform device = painter.deviceTransform();
  // Dividing the offset by the scale gives the box's origin in logical pixels, the unit PixelUnder
  // passes too: an offset of 150 at scale 1.5 is 100.
  const ViewAxis across(zoom_, DeviceScaleOf(device.m11()), std::llround(device.dx() / device.m11()));
  const ViewAxis down(zoom_, DeviceScaleOf(device.m22()), std::llround(device.dy() / device.m22()));
  // Rounded outwards, so that device pixels only partly covered by the exposed part are drawn as
  // well.
  const QRect devices = device.mapRect(QRectF(exposed)).toAlignedRect();
  painter.save();
  // Cancels the device transform, so the image lands one to one on device pixels without being
  // resampled. The restore below is needed because the cross-hair and the border are drawn in
  // logical coordinates.
  painter.setWorldTransform(device.inverted());
  painter.drawImage(devices.topLeft(), DrawView(picture_, checkered_, across, down, devices, backColor_.rgb()));
  painter.restore();
}

// Four arms, black edged with white so that they show on any colour, reaching to the box's edges and
// stopping short of the marked pixel and its neighbours, which stay in view.
void PictureBox::DrawCrossHair(QPainter& painter) const {
  const double size = static_cast<double>(zoom_.num) / static_cast<double>(zoom_.den);
  const QPointF centre((crossHair_->x() + 0.5) * size, (crossHair_->y() + 0.5) * size);
  // One and a half pixels cover the marked one and its neighbour, plus 3 for clearance. At zoom 4,
  // pixel 10 has its centre at 42 and the gap is 9, so the arms stop at 33 and 51 while the three
  // pixels span 36 to 48.
  const double gap = 1.5 * size + 3;
  const std::array<QLineF, 4> arms{QLineF(0, centre.y(), centre.x() - gap, centre.y()),
                                   QLineF(centre.x() + gap, centre.y(), width(), centre.y()),
                                   QLineF(centre.x(), 0, centre.x(), centre.y() - gap),
                                   QLineF(centre.x(), centre.y() + gap, centre.x(), height())};
  painter.save();
  // The wide white stroke must come first, since the thin black one on top leaves one unit of it
  // showing on either side. Flat caps keep the arms from reaching into the gap.
  painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::FlatCap));
  for (const QLineF& arm : arms) painter.drawLine(arm);
  painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap));
  for (const QLineF& arm : arms) painter.drawLine(arm);
  painter.restore();
}

// The layout is held by reference and must outlive the line; SetX2 gives the widget its first
// geometry.
LineControl::LineControl(QWidget* parent, const TwipsLayout& layout, double x1, double y, double x2)
    : QWidget(parent), layout_(layout), x1_(x1), y_(y), x2_(x2) {
  SetX2(x2);
}

void LineControl::SetX2(double x2) {
  x2_ = x2;
  int left = layout_.ToPixelsX(x1_);
  int right = layout_.ToPixelsX(x2_);
  // The added 1 includes the end pixel and keeps the line at least one pixel wide when X2 is not
  // right of X1. At 15 twips a pixel, 150 to 300 runs from pixel 10 to 20, which is 11 wide.
  setGeometry(left, layout_.ToPixelsY(y_), std::max(right - left, 0) + 1, 1);
  update();
}

void LineControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawLine(0, 0, width() - 1, 0);
}

}  // namespace vitrello
