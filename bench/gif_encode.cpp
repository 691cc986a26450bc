// SPDX-License-Identifier: GPL-3.0-or-later
// The GIF encoder timed alone on one picture brought to 256 colours as an open brings it: the LZW image
// data of its indices made REPEATS times. Prints the median time and writes the GIF to OUT.gif, so that
// another encoder can be timed on the very same picture.
// Usage: bench_gif_encode IN OUT.gif [REPEATS]   (default 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/atomic_file.h"
#include "base/byte_file.h"
#include "base/runtime_error.h"
#include "codecs/gif_codec.h"
#include "codecs/gif_lzw_encoder.h"
#include "imagefiles/imaging_component.h"
#include "reduction/color_reduction.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s IN OUT.gif [REPEATS]\n", argv[0]);
    return 2;
  }
  const int repeats = argc == 4 ? std::max(1, std::atoi(argv[3])) : 5;
  try {
    vitrello::ImagingComponent component;
    component.ImageFile(argv[1]);
    const vitrello::Image picture = vitrello::ReduceToPalette(component.Current(), 256, false);
    std::vector<double> seconds;
    std::size_t bytes = 0;
    for (int r = 0; r < repeats; ++r) {
      std::vector<std::uint8_t> data;
      const auto start = std::chrono::steady_clock::now();
      vitrello::AppendLzwImageData(picture.pixels, data);
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      bytes = data.size();
    }
    std::sort(seconds.begin(), seconds.end());
    const std::vector<std::uint8_t> gif = vitrello::EncodeGif(picture);
    vitrello::WriteFileAtomically(argv[2], [&](vitrello::ByteFile& file) { file.WriteAt(0, gif); });
    std::printf("%d x %d: LZW %.4f s (median of %d), %zu bytes of image data\n", picture.width, picture.height,
                seconds[seconds.size() / 2], repeats, bytes);
  } catch (const vitrello::RuntimeError& error) {
    std::fprintf(stderr, "%s: error %d: %s\n", argv[0], error.Number(), error.Text().c_str());
    return 1;
  }
  return 0;
}
