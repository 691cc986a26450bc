// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVariant>
#include <cmath>

#include "base/runtime_error.h"
#include "base/twips.h"

namespace vitrello {

namespace {

constexpr const char* kLeft = "twipsLeft";
constexpr const char* kTop = "twipsTop";
constexpr const char* kWidth = "twipsWidth";
constexpr const char* kHeight = "twipsHeight";

double Kept(const QWidget* widget, const char* name, double fallback) {
  QVariant value = widget->property(name);
  return value.isValid() ? value.toDouble() : fallback;
}

}  // namespace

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
  int right = ToPixelsX(Left(widget) + Width(widget));
  int bottom = ToPixelsY(Top(widget) + Height(widget));
  widget->setGeometry(left, top, right - left, bottom - top);
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent), backColor_(palette().color(QPalette::Base)) {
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
  const auto pixels = static_cast<std::size_t>(picture_.width()) * static_cast<std::size_t>(picture_.height());
  if (mask.size() != pixels) mask.clear();
  checkered_ = std::move(mask);
  update();
}

// The drawn part of the picture with its checkered pixels: squares of kSquare pixels, white where the
// square's column and row add up to an even number, light grey elsewhere, counted from the picture's
// top-left corner so that scrolling moves them with it.
QImage PictureBox::Checkered(const QRect& drawn) const {
  constexpr int kSquare = 8;
  const QRgb white = qRgb(255, 255, 255);
  const QRgb grey = qRgb(204, 204, 204);
  QImage part = picture_.copy(drawn).convertToFormat(QImage::Format_RGB32);
  const auto width = static_cast<std::size_t>(picture_.width());
  for (int y = 0; y < part.height(); ++y) {
    const int pictureY = drawn.top() + y;
    const std::uint8_t* mask = checkered_.data() + static_cast<std::size_t>(pictureY) * width;
    auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
    for (int x = 0; x < part.width(); ++x) {
      const int pictureX = drawn.left() + x;
      if (mask[pictureX]) line[x] = (pictureX / kSquare + pictureY / kSquare) % 2 == 0 ? white : grey;
    }
  }
  return part;
}

// Only the exposed part is filled and drawn: a picture of many megapixels inside a small viewport costs
// what the viewport shows, not a conversion of the whole picture at every scroll step.
void PictureBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect exposed = event->rect();
  painter.fillRect(exposed, backColor_);
  const QRect drawn = exposed & picture_.rect();
  if (!picture_.isNull() && !drawn.isEmpty()) {
    painter.drawImage(drawn.topLeft(), checkered_.empty() ? picture_.copy(drawn) : Checkered(drawn));
  }
  if (border_) {
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
  }
}

LineControl::LineControl(QWidget* parent, const TwipsLayout& layout, double x1, double y, double x2)
    : QWidget(parent), layout_(layout), x1_(x1), y_(y), x2_(x2) {
  SetX2(x2);
}

void LineControl::SetX2(double x2) {
  x2_ = x2;
  int left = layout_.ToPixelsX(x1_);
  int right = layout_.ToPixelsX(x2_);
  setGeometry(left, layout_.ToPixelsY(y_), std::max(right - left, 0) + 1, 1);
  update();
}

void LineControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawLine(0, 0, width() - 1, 0);
}

}  // namespace vitrello
