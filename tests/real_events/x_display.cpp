// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/real_events/x_display.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <sstream>

#include "tests/support/test_files.h"

namespace vitrello::testing {

namespace {

// Drives a window through the X server: shell commands move and press the pointer or capture the
// root window, and Qt's event loop then runs briefly so the widgets see the result. Positions go
// from a widget's corner in the window (DeviceOrigin) to a screen pixel (ScreenPixel), which is
// what the pointer calls take.
void Xdotool(const std::string& arguments) { RunOrFail("xdotool " + arguments + " 2>&1"); }

// Lets the X server and the window catch up: the window's requests reach the server, and what the
// server sends back is processed.
void Settle() {
  QCoreApplication::processEvents();
  QTest::qWait(20);
}

}  // namespace

void ShowOnScreen(QWidget& window) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.repaint();
  Settle();
}

QPoint ScreenOrigin(const QWidget& window) {
  std::istringstream lines(RunOrFail("xdotool getwindowgeometry --shell " + std::to_string(window.winId())));
  QPoint origin;
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 is a prefix test, so "X=12" sets 12; a coordinate without its line
    // stays 0.
    if (line.rfind("X=", 0) == 0) origin.setX(std::stoi(line.substr(2)));
    if (line.rfind("Y=", 0) == 0) origin.setY(std::stoi(line.substr(2)));
  }
  return origin;
}

QPoint ScreenPixel(const QWidget& window, QPoint device) { return ScreenOrigin(window) + device; }

QPointF DeviceOrigin(const QWidget& widget) {
  // mapTo counts in logical pixels: a corner at (5, 3) lies at (7.5, 4.5) at scale 1.5.
  return QPointF(widget.mapTo(widget.window(), QPoint(0, 0))) * widget.devicePixelRatioF();
}

void MovePointer(QPoint screen) {
  Xdotool("mousemove " + std::to_string(screen.x()) + " " + std::to_string(screen.y()));
  Settle();
}

void Click(QPoint screen, int button, const std::string& modifiers) {
  std::string click = "click " + std::to_string(button);
  // One xdotool run holds the key around the click: "keydown ctrl click 4 keyup ctrl", so no
  // modifier stays down for the next press.
  if (!modifiers.empty()) click = "keydown " + modifiers + " " + click + " keyup " + modifiers;
  Xdotool("mousemove " + std::to_string(screen.x()) + " " + std::to_string(screen.y()) + " " + click);
  Settle();
}

void PressButton(QPoint screen, int button) {
  MovePointer(screen);
  Xdotool("mousedown " + std::to_string(button));
  Settle();
}

void ReleaseButton(int button) {
  Xdotool("mouseup " + std::to_string(button));
  Settle();
}

QImage Screenshot() {
  Settle();
  TempDir folder;
  const std::string file = folder.File("screen.png");
  // PNG24 has no alpha channel, and 2>&1 puts the tool's complaints into the captured output.
  RunOrFail("import-im6.q16 -window root " + Quote("PNG24:" + file) + " 2>&1");
  QImage screen(QString::fromStdString(file));
  EXPECT_FALSE(screen.isNull());
  return screen.convertToFormat(QImage::Format_RGB32);
}

bool WaitUntil(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    // Tested only after `done` has failed, so a condition that already holds returns true without
    // waiting.
    if (timer.elapsed() > milliseconds) return false;
    QTest::qWait(10);
  }
  return true;
}

}  // namespace vitrello::testing
