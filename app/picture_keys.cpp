// SPDX-License-Identifier: GPL-3.0-or-later
// The background picked without a mouse: while the picture has the keyboard focus (it takes it at each
// open), the first key shows a cross-hair on a pixel, the arrow keys move it (Shift: ten steps), Space
// or Enter presses the picture there as a mouse press on that pixel does, and Escape hides it. A mouse
// press on the picture hides it too.
#include <QGroupBox>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

#include "app/main_window.h"

namespace vitrello {

namespace {

constexpr int kShiftSteps = 10;

}  // namespace

bool GIFForm::Picture1KeyDown(QKeyEvent* event) {
  if (!PictureShown()) return false;
  const Qt::KeyboardModifiers others = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  if (others != Qt::NoModifier) return false;
  // One step is an image pixel, or as many as one screen pixel spans when zoomed out.
  const int step = static_cast<int>(std::max<std::int64_t>(1, zoom_.den / zoom_.num)) *
                   (event->modifiers() & Qt::ShiftModifier ? kShiftSteps : 1);
  switch (event->key()) {
    case Qt::Key_Left: MoveCrossHair(QPoint(-step, 0)); return true;
    case Qt::Key_Right: MoveCrossHair(QPoint(step, 0)); return true;
    case Qt::Key_Up: MoveCrossHair(QPoint(0, -step)); return true;
    case Qt::Key_Down: MoveCrossHair(QPoint(0, step)); return true;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: PressAtCrossHair(); return true;
    case Qt::Key_Escape:
      if (!Picture1->CrossHair()) return false;
      Picture1->SetCrossHair(std::nullopt);
      return true;
    default: return false;
  }
}

// A hidden cross-hair shows first, on the last pressed pixel while it is in view, else in the middle of
// what the viewport shows; a shown one moves by `by`, within the picture, and the view follows it.
void GIFForm::MoveCrossHair(QPoint by) {
  const QRect picture(0, 0, shownPicture_.width, shownPicture_.height);
  if (const std::optional<QPoint> marked = Picture1->CrossHair()) {
    const QPoint moved(std::clamp(marked->x() + by.x(), 0, picture.right()),
                       std::clamp(marked->y() + by.y(), 0, picture.bottom()));
    Picture1->SetCrossHair(moved);
    ScrollToPixel(moved);
    return;
  }
  // The image pixels that the viewport shows.
  const QRect shown = Parent->rect().translated(-Picture1->pos()) & Picture1->rect();
  auto pixelOf = [&](int screen) { return static_cast<int>(screen * zoom_.den / zoom_.num); };
  const QRect visible = QRect(QPoint(pixelOf(shown.left()), pixelOf(shown.top())),
                              QPoint(pixelOf(shown.right()), pixelOf(shown.bottom()))) & picture;
  const PixelPoint pressed = PressedPixel();
  const QPoint last(static_cast<int>(pressed.x), static_cast<int>(pressed.y));
  // The Background frame shows from the first press on the picture until the next open.
  const bool pressedHere = !Frame1->isHidden();
  Picture1->SetCrossHair(pressedHere && visible.contains(last) ? last : visible.center());
}

// Space or Enter: the press of the pixel under the cross-hair, in the twips of a press at 1:1; the first
// key only shows the cross-hair.
void GIFForm::PressAtCrossHair() {
  const std::optional<QPoint> marked = Picture1->CrossHair();
  if (!marked) {
    MoveCrossHair(QPoint());
    return;
  }
  Picture1MouseDown(1, 0, marked->x() * twips_.PerPixelX(), marked->y() * twips_.PerPixelY());
}

// Scrolls as little as brings the pixel into the viewport.
void GIFForm::ScrollToPixel(QPoint pixel) {
  const double size = static_cast<double>(zoom_.num) / static_cast<double>(zoom_.den);
  const QRectF cell = QRectF(pixel.x() * size, pixel.y() * size, std::max(size, 1.0), std::max(size, 1.0))
                          .translated(Picture1->pos());
  const QRectF view(Parent->rect());
  QPointF by;
  if (cell.left() < view.left()) by.setX(cell.left() - view.left());
  if (cell.right() > view.right()) by.setX(cell.right() - view.right());
  if (cell.top() < view.top()) by.setY(cell.top() - view.top());
  if (cell.bottom() > view.bottom()) by.setY(cell.bottom() - view.bottom());
  if (!by.isNull()) ScrollViewBy(by);
}

}  // namespace vitrello
