// SPDX-License-Identifier: GPL-3.0-or-later
// The window's picture view on a large picture: opens IMAGE as the command line would, then times one
// scroll step of each bar (value changed and the viewport repainted) and one press on the picture far
// from its top-left corner. Runs on the platform Qt is given (offscreen or xcb).
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/main_window.h"
#include "app/qt_services.h"

namespace {

// Answers every box at once and prints it, so that nothing waits for a person.
class PrintedMessages : public vitrello::MessageBoxes {
 public:
  int Show(const QString& text, int style, const QString&) override {
    std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    return (style & 7) == vitrello::kYesNoCancel ? vitrello::kAnswerNo : vitrello::kAnswerOk;
  }
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <class Step>
double MillisecondsOf(Step&& step) {
  auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s IMAGE\n", argv[0]);
    return 2;
  }
  vitrello::ProcessInfo process;
  process.folder = QCoreApplication::applicationDirPath();
  process.exeName = "vitrello";
  process.commandLine = QString::fromLocal8Bit(argv[1]);
  process.cacheFolder = QDir::tempPath() + "/vitrello-bench";
  PrintedMessages messages;
  vitrello::QtFileDialogs dialogs;
  vitrello::QtClipboard clipboard;
  vitrello::QtHelpViewer help;
  vitrello::QtDisplay display;
  vitrello::Services services{&messages, &dialogs, &clipboard, &help, &display};
  vitrello::GIFForm form(services, process);
  form.show();
  double openMs = MillisecondsOf([&] { form.FormActivate(); });
  if (!form.ViewHasPicture()) {
    std::fprintf(stderr, "view_steps: %s did not open\n", argv[1]);
    return 1;
  }
  QCoreApplication::processEvents();

  std::vector<double> horizontal, vertical;
  for (int i = 1; i <= 40; ++i) {
    horizontal.push_back(MillisecondsOf([&] {
      form.HScroll1->triggerAction(i % 20 < 10 ? QAbstractSlider::SliderSingleStepAdd
                                               : QAbstractSlider::SliderSingleStepSub);
      form.Parent->repaint();
    }));
    vertical.push_back(MillisecondsOf([&] {
      form.VScroll1->triggerAction(i % 20 < 10 ? QAbstractSlider::SliderSingleStepAdd
                                               : QAbstractSlider::SliderSingleStepSub);
      form.Parent->repaint();
    }));
  }
  const double farX = (form.state.ImageWidth - 2) * form.Twips().PerPixelX();
  const double farY = (form.state.ImageHeight - 1) * form.Twips().PerPixelY();
  double pressMs = MillisecondsOf([&] { form.Picture1MouseDown(1, 0, farX, farY); });

  std::printf("picture %d x %d: open %.0f ms (in process), scroll step %.2f ms horizontal, %.2f ms vertical "
              "(medians of 40), press at (%d, %d) %.2f ms\n",
              form.state.ImageWidth, form.state.ImageHeight, openMs, Median(horizontal), Median(vertical),
              form.state.ImageWidth - 2, form.state.ImageHeight - 1, pressMs);
  return 0;
}
