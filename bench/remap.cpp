// SPDX-License-Identifier: GPL-3.0-or-later
// The remap of one picture to a palette of 256 colours, timed alone: the picture is loaded, reduced once
// for its palette, then remapped to that palette REPEATS times with PASSES refining passes on THREADS
// threads. Prints the median time of a remap, per pass and per megapixel.
// Usage: bench_remap IN [PASSES THREADS REPEATS]   (default: 1 1 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/runtime_error.h"
#include "imagefiles/imaging_component.h"
#include "reduction/color_reduction.h"
#include "reduction/palette_remap.h"
#include "reduction/reduction_threads.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 5) {
    std::fprintf(stderr, "usage: %s IN [PASSES THREADS REPEATS]\n", argv[0]);
    return 2;
  }
  const int passes = argc == 5 ? std::atoi(argv[2]) : 1;
  const int threads = argc == 5 ? std::atoi(argv[3]) : 1;
  const int repeats = argc == 5 ? std::max(1, std::atoi(argv[4])) : 5;
  try {
    vitrello::SetReductionThreads(threads);
    vitrello::ImagingComponent component;
    component.ImageFile(argv[1]);
    const vitrello::Image& picture = component.Current();
    const std::vector<vitrello::Rgb> palette = vitrello::ReduceToPalette(picture, 256, false).palette;
    std::vector<double> seconds;
    for (int r = 0; r < repeats; ++r) {
      const auto start = std::chrono::steady_clock::now();
      const vitrello::RemappedPixels remapped = vitrello::RemapToMeans(picture, palette, passes, threads);
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      if (remapped.indices.empty()) return 1;
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    const double megapixels = static_cast<double>(picture.width) * picture.height / 1e6;
    std::printf("%d x %d, %d pass(es), %d thread(s): remap %.4f s (median of %d), %.4f s a pass, "
                "%.2f ms a megapixel a pass\n",
                picture.width, picture.height, passes, threads, median, repeats, median / passes,
                1e3 * median / passes / megapixels);
  } catch (const vitrello::RuntimeError& error) {
    std::fprintf(stderr, "%s: error %d: %s\n", argv[0], error.Number(), error.Text().c_str());
    return 1;
  }
  return 0;
}
