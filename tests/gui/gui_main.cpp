// SPDX-License-Identifier: GPL-3.0-or-later
// The window tests' main: one application object (offscreen platform), the program's own, for all tests.
#include <gtest/gtest.h>

#include "app/application.h"

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  vitrello::Application application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
