// SPDX-License-Identifier: GPL-3.0-or-later
// The window's building blocks: placing widgets in twips, and the two control kinds Qt lacks as such
// (a picture box with a back colour and an optional picture, and a line).
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "app/view_zoom.h"
#include "base/runtime_error.h"
#include "picture/image.h"

namespace vitrello {

// Places widgets in twips and reads their places back in twips. A widget's twips place is kept with
// it, so that values that are not whole pixels (987 twips, say) read back as they were set.
class TwipsLayout {
 public:
  void SetScale(double twipsPerPixelX, double twipsPerPixelY);
  double PerPixelX() const { return perPixelX_; }
  double PerPixelY() const { return perPixelY_; }

  void Place(QWidget* widget, double left, double top, double width, double height) const;
  double Left(const QWidget* widget) const;
  double Top(const QWidget* widget) const;
  double Width(const QWidget* widget) const;
  double Height(const QWidget* widget) const;
  void SetLeft(QWidget* widget, double left) const;
  void SetTop(QWidget* widget, double top) const;
  // A negative width or height is refused with 380 "Invalid property value".
  void SetWidth(QWidget* widget, double width) const;
  void SetHeight(QWidget* widget, double height) const;

  int ToPixelsX(double twips) const;
  int ToPixelsY(double twips) const;

 private:
  void Apply(QWidget* widget) const;

  double perPixelX_ = 15.0;
  double perPixelY_ = 15.0;
};

// Controls of one name told apart by an index, numbered as the window's tables number them. An index
// the array does not hold raises 9 "Subscript out of range", as the palette table does.
template <class Control>
class ControlArray {
 public:
  void Add(int index, Control* control) { controls_[index] = control; }
  Control* operator[](int index) const {
    auto found = controls_.find(index);
    if (found == controls_.end()) Raise(kErrSubscript);
    return found->second;
  }

 private:
  std::map<int, Control*> controls_;
};

// A picture box: fills itself with its back colour, draws its picture (if any) at its top-left corner
// at its zoom (1:1 unless set), and can draw a sunken single border. Chosen pixels of the picture can be
// drawn as a grey and white checkerboard instead, as image editors show transparency, and one pixel can
// be marked with a cross-hair; what the box reports of its picture never includes them.
class PictureBox : public QWidget {
  Q_OBJECT

 public:
  explicit PictureBox(QWidget* parent = nullptr);

  void SetBackColor(QColor color);
  QColor BackColor() const { return backColor_; }
  void SetBorder(bool border);
  // A new picture, or none, drops the checkered pixels.
  void SetPicture(const QImage& picture);
  void ClearPicture();
  const QImage& Picture() const { return picture_; }
  bool HasPicture() const { return !picture_.isNull(); }
  // Pixels drawn checkered: one byte per picture pixel, rows top-down, 1 for checkered. A mask that
  // does not match the picture's size, or an empty one, checkers nothing.
  void SetCheckered(std::vector<std::uint8_t> mask);
  bool HasCheckered() const { return !checkered_.empty(); }
  // Screen pixels per picture pixel; the box's size is its owner's to set.
  void SetZoom(Zoom zoom);
  Zoom ShownZoom() const { return zoom_; }
  // The picture pixel that the box shows under a press at `position` (the box's own coordinates) and
  // `scenePosition` (its window's, which keep the fraction of a pixel at fractional display scales): the
  // one its device pixel shows. An event sent to the box directly, whose scene position is its own
  // position, is taken at that position.
  QPoint PixelUnder(QPointF position, QPointF scenePosition) const;
  // The pixel marked with a cross-hair, or none.
  void SetCrossHair(std::optional<QPoint> pixel);
  std::optional<QPoint> CrossHair() const { return crossHair_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void DrawPicture(QPainter& painter, const QRect& exposed) const;
  void DrawCrossHair(QPainter& painter) const;

  QColor backColor_;
  QImage picture_;
  std::vector<std::uint8_t> checkered_;
  bool border_ = false;
  Zoom zoom_ = kActualSize;
  std::optional<QPoint> crossHair_;
};

// A straight horizontal line from X1 to X2 (twips) at Y, drawn in the window's text colour.
class LineControl : public QWidget {
  Q_OBJECT

 public:
  LineControl(QWidget* parent, const TwipsLayout& layout, double x1, double y, double x2);
  double X2() const { return x2_; }
  void SetX2(double x2);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const TwipsLayout& layout_;
  double x1_;
  double y_;
  double x2_;
};

}  // namespace vitrello
