// SPDX-License-Identifier: GPL-3.0-or-later
// One photograph's way through the imaging component, as Open image takes it: load a JPEG, reduce it to
// 256 colours, save it as BMP. Prints the time of each step and the process's peak memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "base/runtime_error.h"
#include "imagefiles/imaging_component.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IN.jpg OUT.bmp\n", argv[0]);
    return 2;
  }
  vitrello::ImagingComponent component;
  auto start = std::chrono::steady_clock::now();
  double loaded = 0, reduced = 0, saved = 0;
  try {
    component.IoMode(1);
    component.ImageFile(argv[1]);
    loaded = SecondsSince(start);
    component.ReduceColors(256, false, true);
    reduced = SecondsSince(start);
    component.IoMode(2);
    component.SaveImage(argv[2]);
    saved = SecondsSince(start);
  } catch (const vitrello::RuntimeError& error) {
    std::fprintf(stderr, "%s: error %d: %s\n", argv[0], error.Number(), error.Text().c_str());
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%d x %d: load %.3f s, reduce %.3f s, save %.3f s, wall %.3f s, peak RSS %.1f MB\n",
              component.PixelWidth(), component.PixelHeight(), loaded, reduced - loaded, saved - reduced, saved,
              static_cast<double>(usage.ru_maxrss) * 1024 / 1e6);
  return 0;
}
