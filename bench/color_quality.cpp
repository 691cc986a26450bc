// SPDX-License-Identifier: GPL-3.0-or-later
// One picture reduced to 256 colours with given quantizer settings, as the batch command's workers
// reduce (one thread): load, reduce, write an 8-bit BMP. Prints the reduction's time. "dither" after the
// settings dithers the remap, which the program itself never does, for a comparison with dithering tools.
// Usage: bench_color_quality IN OUT.bmp [SPEED PASSES [dither]]   (default: the program's own settings)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/atomic_file.h"
#include "base/byte_file.h"
#include "base/runtime_error.h"
#include "codecs/bmp_codec.h"
#include "imagefiles/imaging_component.h"
#include "reduction/color_reduction.h"
#include "reduction/reduction_threads.h"

int main(int argc, char** argv) {
  const bool dither = argc == 6 && std::string(argv[5]) == "dither";
  if (argc != 3 && argc != 5 && !dither) {
    std::fprintf(stderr, "usage: %s IN OUT.bmp [SPEED PASSES [dither]]\n", argv[0]);
    return 2;
  }
  vitrello::QuantizerSettings settings;
  if (argc >= 5) settings = {std::atoi(argv[3]), std::atoi(argv[4])};
  try {
    vitrello::SetReductionThreads(1);
    vitrello::ImagingComponent component;
    component.ImageFile(argv[1]);
    auto start = std::chrono::steady_clock::now();
    vitrello::Image reduced = vitrello::ReduceToPalette(component.Current(), 256, dither, settings);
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
