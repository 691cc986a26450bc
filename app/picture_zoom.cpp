// SPDX-License-Identifier: GPL-3.0-or-later
// The picture view's zoom and scrolling beyond the bars: the View menu, the zoom about a point of the
// viewport, the wheel (scrolling, and zooming about the pointer with Ctrl held), the viewport following
// the window's size, and the zoom in the window's title. None of it touches the working bitmap, the
// twips that the press and the background buttons read, or a saved byte.
#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/main_window.h"
#include "app/window_fonts.h"
#include "base/twips.h"

namespace vitrello {

namespace {

constexpr int kNotch = 120;               // eighths of a degree in one notch of a mouse wheel
constexpr double kPixelsPerWheelLine = 20;  // screen pixels that one line of a wheel's turn scrolls

// The zoom as the title shows it: "200", "12.5", "6.25".
QString PercentText(Zoom zoom) {
  const double percent = ZoomPercent(zoom);
  const int decimals = percent >= 100 ? 0 : percent >= 10 ? 1 : 2;
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  QString text = locale.toString(percent, 'f', decimals);
  const QChar point = locale.decimalPoint().front();
  if (text.contains(point)) {
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith(point)) text.chop(1);
  }
  return text;
}

}  // namespace

// The View menu goes before Options, wherever the menus before it end.
void GIFForm::BuildViewMenu() {
  mnuView = new QMenu(tr("&View"), menuBar());
  mnuView->setFont(RegularFont());
  menuBar()->insertMenu(mnuOptions->menuAction(), mnuView);
  // Ctrl++ also as typed without Shift (Ctrl+=) and on the keypad.
  mnuZoomIn = MenuItem(mnuView, tr("Zoom &In"), &GIFForm::mnuZoomInClick);
  mnuZoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                           QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus)});
  mnuZoomOut = MenuItem(mnuView, tr("Zoom &Out"), &GIFForm::mnuZoomOutClick);
  mnuZoomOut->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Minus),
                            QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus)});
  mnuActualSize =
      MenuItem(mnuView, tr("&Actual Size"), &GIFForm::mnuActualSizeClick, QKeySequence(Qt::CTRL | Qt::Key_0));
  mnuFitToWindow =
      MenuItem(mnuView, tr("&Fit to Window"), &GIFForm::mnuFitToWindowClick, QKeySequence(Qt::CTRL | Qt::Key_9));
}

bool GIFForm::PictureShown() const { return ViewHasPicture() && !Parent->isHidden() && !Picture1->isHidden(); }

// Picture1 takes the picture's size at `zoom`, in whole screen pixels.
void GIFForm::ShowAtZoom(Zoom zoom) {
  zoom_ = zoom;
  Picture1->SetZoom(zoom);
  const auto width = static_cast<double>(ZoomedLength(shownPicture_.width, zoom));
  const auto height = static_cast<double>(ZoomedLength(shownPicture_.height, zoom));
  twips_.SetWidth(Picture1, PixelsToTwips(width, twips_.PerPixelX()));
  twips_.SetHeight(Picture1, PixelsToTwips(height, twips_.PerPixelY()));
}

void GIFForm::SetViewZoom(Zoom zoom, QPointF anchor) {
  if (!PictureShown() || zoom == zoom_) return;
  // The picture's point under the anchor stays there: the picture is scrolled by what the screen shows
  // now, times the change of zoom, in whole screen pixels.
  const QPointF offset(-Picture1->x(), -Picture1->y());
  const double scale = (static_cast<double>(zoom.num) * zoom_.den) / (static_cast<double>(zoom.den) * zoom_.num);
  const QPointF moved = (anchor + offset) * scale - anchor;
  ShowAtZoom(zoom);
  LayOutViewport(QPointF(std::round(moved.x()) * twips_.PerPixelX(), std::round(moved.y()) * twips_.PerPixelY()));
  ShowCaption();
}

void GIFForm::RestoreView(Zoom zoom, QPointF offset) {
  ShowAtZoom(zoom);
  LayOutViewport(offset);
  ShowCaption();
}

void GIFForm::SetViewZoom(Zoom zoom) {
  QPointF anchor(Parent->width() / 2.0, Parent->height() / 2.0);
  if (const std::optional<QPoint> marked = Picture1->CrossHair()) {
    const double size = static_cast<double>(zoom_.num) / static_cast<double>(zoom_.den);
    const QPointF centre = Picture1->pos() + QPointF((marked->x() + 0.5) * size, (marked->y() + 0.5) * size);
    if (QRectF(Parent->rect()).contains(centre)) anchor = centre;
  }
  SetViewZoom(zoom, anchor);
}

// Each bar that shows moves by its share of `screenPixels`, within its reach.
void GIFForm::ScrollViewBy(QPointF screenPixels) {
  const QPointF target =
      ViewOffset() + QPointF(screenPixels.x() * twips_.PerPixelX(), screenPixels.y() * twips_.PerPixelY());
  auto scroll = [this](QScrollBar* bar, double by, double offset, int twipsPerStep) {
    if (!bar->isVisibleTo(client_) || by == 0) return;
    const double value = std::clamp(std::round(offset / twipsPerStep), 0.0, static_cast<double>(bar->maximum()));
    bar->setValue(static_cast<int>(value));
  };
  scroll(HScroll1, screenPixels.x(), target.x(), hScrollTwips_);
  scroll(VScroll1, screenPixels.y(), target.y(), vScrollTwips_);
}

// The viewport's largest size grows and shrinks with the window from start-up's figures, and a picture
// on show is laid out again in it, scrolled as far as before.
void GIFForm::FollowWindowSize() {
  const QSize grown = size() - startSize_;
  viewportMaxWidth_ = std::max(0.0, startViewport_.width() + grown.width() * twips_.PerPixelX());
  viewportMaxHeight_ = std::max(0.0, startViewport_.height() + grown.height() * twips_.PerPixelY());
  if (PictureShown()) LayOutViewport(ViewOffset());
}

void GIFForm::SetCaption(const QString& caption) {
  caption_ = caption;
  ShowCaption();
}

void GIFForm::ShowCaption() {
  const bool zoomed = PictureShown() && zoom_ != kActualSize;
  //: The window's title after the caption while the picture is zoomed; %1 is the zoom in per cent.
  setWindowTitle(zoomed ? caption_ + tr(" (%1 %)").arg(PercentText(zoom_)) : caption_);
}

// Over the picture, the viewport and the bars: the wheel scrolls the picture (Shift, or a turn over the
// horizontal bar, across), a touchpad by the pixels it reports; with Ctrl held, each notch zooms one
// step about the pointer.
bool GIFForm::ViewWheel(QObject* watched, QWheelEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !PictureShown()) return false;
  if (event->modifiers() & Qt::ControlModifier) {
    // The middle of the device pixel under the pointer, in the viewport. The event gives its position in
    // whole screen pixels, the pointer's device pixel or, at fractional display scales, the nearest.
    QPointF anchor = Parent->mapFromGlobal(widget->mapToGlobal(event->position())) +
                           QPointF(0.5, 0.5) / devicePixelRatioF();
    if (!QRectF(Parent->rect()).contains(anchor)) anchor = QPointF(Parent->width() / 2.0, Parent->height() / 2.0);
    wheelZoomRemainder_ += event->angleDelta().y();
    for (; wheelZoomRemainder_ >= kNotch; wheelZoomRemainder_ -= kNotch) SetViewZoom(ZoomInStep(zoom_), anchor);
    for (; wheelZoomRemainder_ <= -kNotch; wheelZoomRemainder_ += kNotch) SetViewZoom(ZoomOutStep(zoom_), anchor);
    return true;
  }
  QPointF turn = event->pixelDelta().isNull()
                     ? QPointF(event->angleDelta()) * (QApplication::wheelScrollLines() * kPixelsPerWheelLine / kNotch)
                     : QPointF(event->pixelDelta());
  if ((event->modifiers() & Qt::ShiftModifier || watched == HScroll1) && turn.x() == 0) turn = QPointF(turn.y(), 0);
  ScrollViewBy(-turn);
  return true;
}

}  // namespace vitrello
