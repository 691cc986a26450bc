// SPDX-License-Identifier: GPL-3.0-or-later
// Wiring: menu items, buttons and scroll bars to their handlers, the mouse events of the controls
// (press, click, move, the wheel) and the picture's keys to the handlers named by control and event,
// and files dropped on the window.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include "app/main_window.h"

namespace vitrello {

namespace {

int ButtonCode(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
  }
}

int ShiftCode(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
         (modifiers & Qt::AltModifier ? 4 : 0);
}

}  // namespace

// The controls' events; the menu items are connected where they are built (BuildMenus).
void GIFForm::ConnectHandlers() {
  for (int i = 0; i < 4; ++i) {
    connect(Backgroundbutton[i], &QPushButton::clicked, this, [this, i] { BackgroundbuttonClick(i); });
  }
  connect(Command1, &QPushButton::clicked, this, &GIFForm::Command1Click);
  connect(HScroll1, &QScrollBar::valueChanged, this, &GIFForm::HScroll1Change);
  connect(VScroll1, &QScrollBar::valueChanged, this, &GIFForm::VScroll1Change);

  WatchMouse(client_);
  for (QWidget* child : client_->findChildren<QWidget*>()) WatchMouse(child);
  setAcceptDrops(true);
}

namespace {

// The local files among what is dragged, in their order.
QStringList DroppedFiles(const QMimeData* data) {
  QStringList files;
  if (!data) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files << url.toLocalFile();
  }
  return files;
}

}  // namespace

void GIFForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// A file dropped on the window opens as File > Open Image opens it, once the drop has ended; of several,
// the first, and the instruction line says that only one opens.
void GIFForm::dropEvent(QDropEvent* event) {
  const QStringList files = DroppedFiles(event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  QTimer::singleShot(0, this, [this, files] {
    if (commandsRunning_ > 0 || OpenRunning()) return;
    OpenFile(files.first());
    if (files.size() > 1) {
      Instructions->setText(Instructions->text() + "  " +
                            tr("Only the first of the %1 files dropped was opened.").arg(files.size()));
    }
  });
}

void GIFForm::WatchMouse(QWidget* widget) {
  widget->setMouseTracking(true);
  widget->installEventFilter(this);
}

bool GIFForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove:
      MouseMoved(watched, static_cast<QMouseEvent*>(event)->globalPosition());
      break;
    case QEvent::MouseButtonPress:
      if (MousePressed(watched, static_cast<QMouseEvent*>(event))) return true;
      break;
    case QEvent::MouseButtonDblClick:
      // A second press soon after the first is a press on the picture all the same.
      if (watched == Picture1 && MousePressed(watched, static_cast<QMouseEvent*>(event))) return true;
      break;
    case QEvent::MouseButtonRelease:
      if (MouseReleased(watched, static_cast<QMouseEvent*>(event))) return true;
      break;
    case QEvent::Wheel:
      if ((watched == Picture1 || watched == Parent || watched == HScroll1 || watched == VScroll1) &&
          ViewWheel(watched, static_cast<QWheelEvent*>(event))) {
        return true;
      }
      break;
    case QEvent::KeyPress:
      if (watched == Picture1 && Picture1KeyDown(static_cast<QKeyEvent*>(event))) return true;
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

bool GIFForm::MousePressed(QObject* watched, QMouseEvent* event) {
  if (watched == Picture1) {
    // The pixel that the screen shows under the pointer, in the twips of a press at 1:1.
    const QPoint pixel = Picture1->PixelUnder(event->position(), event->scenePosition());
    Picture1->SetCrossHair(std::nullopt);
    Picture1MouseDown(ButtonCode(event->button()), ShiftCode(event->modifiers()), pixel.x() * twips_.PerPixelX(),
                      pixel.y() * twips_.PerPixelY());
    return true;
  }
  for (int i : {1, 2, 3}) {
    if (watched == Thebutton[i] && event->button() == Qt::LeftButton) {
      ThebuttonMouseDown(i);
      return true;
    }
  }
  return false;
}

bool GIFForm::MouseReleased(QObject* watched, QMouseEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || event->button() != Qt::LeftButton || !widget->rect().contains(event->position().toPoint())) {
    return false;
  }
  for (int i : {1, 2, 3}) {
    if (watched == Thebutton[i]) {
      ThebuttonClick(i);
      return true;
    }
  }
  for (int i : {0, 1}) {
    if (watched == Colorsample[i]) {
      ColorsampleClick(i);
      return true;
    }
  }
  return false;
}

}  // namespace vitrello
