// SPDX-License-Identifier: GPL-3.0-or-later
// The X display as a person uses it: the pointer moved and pressed with xdotool at screen pixels, the
// screen read back with ImageMagick's import, and the window's device pixels found on the screen.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <string>

namespace vitrello::testing {

// Shows the window at its place and waits until it is on the screen and painted.
void ShowOnScreen(QWidget& window);
// The screen pixel of the window's top-left device pixel.
QPoint ScreenOrigin(const QWidget& window);
// The screen pixel at device pixel `device` of the window's backing store (the window's own pixels).
QPoint ScreenPixel(const QWidget& window, QPoint device);
// The device pixel of the window where `widget`'s top-left corner lies; a fraction at fractional scales.
QPointF DeviceOrigin(const QWidget& widget);

// xdotool: the pointer to a screen pixel, then a press and release of `button` (1 left; 4 and 5 the
// wheel's notches up and down) with the keys `modifiers` ("ctrl", "shift") held; each waits for the server.
void MovePointer(QPoint screen);
void Click(QPoint screen, int button = 1, const std::string& modifiers = {});
void PressButton(QPoint screen, int button = 1);
void ReleaseButton(int button = 1);

// The whole screen as the X server shows it.
QImage Screenshot();

// Processes the window's events until `done` holds or `milliseconds` pass; whether it held.
bool WaitUntil(const std::function<bool()>& done, int milliseconds = 5000);

}  // namespace vitrello::testing
