// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's benchmarks share: the main window on the Qt services but for message boxes, which
// answer at once and are printed so that nothing waits for a person, started on an image as its command
// line names one; and the timing of a step in milliseconds.
#pragma once

#include <QApplication>
#include <QDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/main_window.h"
#include "app/qt_services.h"

namespace vitrello::bench {

class PrintedMessages : public MessageBoxes {
 public:
  int Show(const QString& text, int style, const QString&) override {
    std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    return (style & 7) == kYesNoCancel ? kAnswerNo : kAnswerOk;
  }
};

// The window, shown, with `image` opened as at its first activation; `openMs` is how long that took.
class BenchWindow {
 public:
  explicit BenchWindow(const QString& image) {
    process_.folder = QCoreApplication::applicationDirPath();
    process_.exeName = "vitrello";
    process_.commandLine = image;
    process_.cacheFolder = QDir::tempPath() + "/vitrello-bench";
    form = std::make_unique<GIFForm>(Services{&messages_, &dialogs_, &clipboard_, &help_, &display_}, process_);
    form->show();
  }
  // Opens the image; false (with a message) when it did not open.
  bool Open(double& openMs);

  std::unique_ptr<GIFForm> form;

 private:
  ProcessInfo process_;
  PrintedMessages messages_;
  QtFileDialogs dialogs_;
  QtClipboard clipboard_;
  QtHelpViewer help_;
  QtDisplay display_;
};

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <class Step>
double MillisecondsOf(Step&& step) {
  auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline bool BenchWindow::Open(double& openMs) {
  openMs = MillisecondsOf([&] { form->FormActivate(); });
  if (!form->ViewHasPicture()) {
    std::fprintf(stderr, "the picture did not open\n");
    return false;
  }
  QCoreApplication::processEvents();
  return true;
}

}  // namespace vitrello::bench
