// SPDX-License-Identifier: GPL-3.0-or-later
// The real-event window tests' main: one application object on the X display that run_on_xvfb.sh starts
// (xcb platform, the display scale in QT_SCALE_FACTOR), speaking English whatever the user's language.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStyleHints>

#include "app/application.h"

int main(int argc, char* argv[]) {
  if (qgetenv("QT_QPA_PLATFORM") != "xcb" || qgetenv("DISPLAY").isEmpty()) {
    std::fprintf(stderr, "%s: run through tests/real_events/run_on_xvfb.sh (an X display, QT_QPA_PLATFORM=xcb)\n",
                 argv[0]);
    return 2;
  }
  qputenv("LC_ALL", "C.UTF-8");
  qunsetenv("LANGUAGE");
  vitrello::Application application(argc, argv);
  // Presses follow each other faster than a person's: none of them is taken for a double click.
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
