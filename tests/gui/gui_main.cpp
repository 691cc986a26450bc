// SPDX-License-Identifier: GPL-3.0-or-later
// The window tests' main: one application object (offscreen platform), the program's own, for all tests.
// It speaks English, whatever language the user running the tests has, unless a test that runs the
// program again in a locale of its choice asks for that locale (VITRELLO_TEST_LANGUAGE). Settings that
// Qt or the program write go to a folder of the run's own, never to the user's.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/application.h"

int main(int argc, char* argv[]) {
  QTemporaryDir settings;
  qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  if (!qEnvironmentVariableIsSet("VITRELLO_TEST_LANGUAGE")) {
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
  }
  vitrello::Application application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
