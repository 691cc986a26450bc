// SPDX-License-Identifier: GPL-3.0-or-later
// One picture reduced to 256 colours with given quantizer settings, as the batch command's workers
// reduce (one thread): load, reduce, write an 8-bit BMP. Prints the reduction's time.
// Usage: bench_color_quality IN OUT.bmp [SPEED [BINNED] PASSES]   (default: the program's own settings;
// without BINNED, the program's binned passes)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/runtime_error.h"
#include "codecs/bmp_codec.h"
#include "reduction/color_reduction.h"
#include "imagefiles/imaging_component.h"
#include "reduction/reduction_threads.h"
#include "base/byte_file.h"
#include "base/atomic_file.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 6 || argc == 4) {
    std::fprintf(stderr, "usage: %s IN OUT.bmp [SPEED [BINNED] PASSES]\n", argv[0]);
    return 2;
  }
  vitrello::QuantizerSettings settings;
  if (argc >= 5) settings.speed = std::atoi(argv[3]), settings.refiningPasses = std::atoi(argv[argc - 1]);
  if (argc == 6) settings.binnedPasses = std::atoi(argv[4]);
  try {
    vitrello::SetReductionThreads(1);
    vitrello::ImagingComponent component;
    component.ImageFile(argv[1]);
    auto start = std::chrono::steady_clock::now();
    vitrello::Image reduced = vitrello::ReduceToPalette(component.Current(), 256, false, settings);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<std::uint8_t> bmp = vitrello::EncodeBmp(reduced);
    vitrello::WriteFileAtomically(argv[2], [&](vitrello::ByteFile& file) { file.WriteAt(0, bmp); });
    std::printf("%.4f\n", seconds);
  } catch (const vitrello::RuntimeError& error) {
    std::fprintf(stderr, "%s: error %d: %s\n", argv[0], error.Number(), error.Text().c_str());
    return 1;
  }
  return 0;
}
