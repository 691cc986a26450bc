// SPDX-License-Identifier: GPL-3.0-or-later
// The window's zoom on a large picture: opens IMAGE as the command line would, then times each zoom
// command with the viewport repainted: Fit to Window from 1:1 and Actual Size back, a zoom step in and
// out at 1:1, at the fit and at 16, and a Ctrl+wheel notch about a point of the viewport. Prints one line
// per step: its name and the median of RUNS milliseconds. Runs on the platform Qt is given (offscreen or
// xcb) at its display scale.
#include <QMenu>
#include <cstdlib>
#include <functional>
#include <string>

#include "window_bench.h"

namespace {

using vitrello::GIFForm;
using vitrello::Zoom;

struct Step {
  const char* name;
  std::function<void(GIFForm&)> prepare;  // untimed: brings the view to where the step starts
  std::function<void(GIFForm&)> step;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s IMAGE [RUNS]\n", argv[0]);
    return 2;
  }
  using namespace vitrello::bench;
  const int runs = argc == 3 ? std::atoi(argv[2]) : 21;
  BenchWindow window(QString::fromLocal8Bit(argv[1]));
  GIFForm& form = *window.form;
  double openMs = 0;
  if (!window.Open(openMs)) return 1;

  auto atZoom = [](Zoom zoom) { return [zoom](GIFForm& f) { f.SetViewZoom(zoom); }; };
  auto fit = [](GIFForm& f) {
    f.mnuActualSizeClick();
    f.mnuFitToWindowClick();
  };
  const QPointF inside(300.5, 200.5);
  const Step steps[] = {
      {"Fit to Window, from 1:1", atZoom(vitrello::kActualSize), [](GIFForm& f) { f.mnuFitToWindowClick(); }},
      {"Actual Size, from the fit", fit, [](GIFForm& f) { f.mnuActualSizeClick(); }},
      {"Zoom In, 1:1 to 2", atZoom(vitrello::kActualSize), [](GIFForm& f) { f.mnuZoomInClick(); }},
      {"Zoom Out, 1:1 to 1/2", atZoom(vitrello::kActualSize), [](GIFForm& f) { f.mnuZoomOutClick(); }},
      {"Zoom In, the fit to the next step", fit, [](GIFForm& f) { f.mnuZoomInClick(); }},
      {"Zoom Out, 1/8 to 1/16", atZoom(Zoom{1, 8}), [](GIFForm& f) { f.mnuZoomOutClick(); }},
      {"Zoom In, 8 to 16", atZoom(Zoom{8, 1}), [](GIFForm& f) { f.mnuZoomInClick(); }},
      {"Ctrl+wheel notch about a point, 1:1 to 2", atZoom(vitrello::kActualSize),
       [inside](GIFForm& f) { f.SetViewZoom(vitrello::ZoomInStep(f.ViewZoom()), inside); }},
  };
  std::printf("picture %d x %d, display scale %.2f, viewport %d x %d screen pixels: open %.0f ms\n",
              form.state.ImageWidth, form.state.ImageHeight, form.devicePixelRatioF(),
              static_cast<int>(form.ViewportMaxWidth() / form.Twips().PerPixelX()),
              static_cast<int>(form.ViewportMaxHeight() / form.Twips().PerPixelY()), openMs);
  for (const Step& s : steps) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      s.prepare(form);
      form.Parent->repaint();
      QCoreApplication::processEvents();
      times.push_back(MillisecondsOf([&] {
        s.step(form);
        form.Parent->repaint();
      }));
    }
    std::printf("%s\t%.2f\n", s.name, Median(times));
  }
  return 0;
}
