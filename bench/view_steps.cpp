// SPDX-License-Identifier: GPL-3.0-or-later
// The window's picture view on a large picture: opens IMAGE as the command line would, then times one
// scroll step of each bar (value changed and the viewport repainted) and one press on the picture far
// from its top-left corner. Runs on the platform Qt is given (offscreen or xcb).
#include <QMenu>
#include <QScrollBar>

#include "window_bench.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s IMAGE\n", argv[0]);
    return 2;
  }
  using namespace vitrello::bench;
  BenchWindow window(QString::fromLocal8Bit(argv[1]));
  vitrello::GIFForm& form = *window.form;
  double openMs = 0;
  if (!window.Open(openMs)) return 1;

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
