// SPDX-License-Identifier: GPL-3.0-or-later
// Times what the Similar Colors choices add to a save of a 4000 x 3000 (12-megapixel) picture: the save
// of the transparent GIF with the exact choices beside the same save with a tolerance, with and without
// the connected fill, and the two engine steps alone (the mask, and writing it into the picture).
// Medians of several runs. Usage: bench_similar_colors [folder] [runs] (defaults /tmp and 7).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imagefiles/transparent_save.h"
#include "transparency/similar_colors.h"
#include "transparency/transparent_pixels.h"

namespace {

using namespace vitrello;

constexpr std::int32_t kWidth = 4000;
constexpr std::int32_t kHeight = 3000;

// A logo as a JPEG leaves it once reduced to 256 colours: a background of white and 40 near-white
// entries in a grain that changes every 4 pixels, a ring of 100 reds holding an island of that
// background, and 115 other colours in a band; all 256 entries in use, so that the connected save must
// merge two colours.
Image GrainyLogo() {
  Image picture;
  picture.width = kWidth;
  picture.height = kHeight;
  picture.palette.push_back(Rgb{255, 255, 255});
  for (int i = 1; i <= 40; ++i) {
    picture.palette.push_back(Rgb{static_cast<std::uint8_t>(255 - i % 7), static_cast<std::uint8_t>(255 - i % 5),
                                  static_cast<std::uint8_t>(250 - i % 9)});
  }
  for (int i = 0; i < 100; ++i) picture.palette.push_back(Rgb{static_cast<std::uint8_t>(150 + i), 30, 30});
  for (int i = 0; i < 115; ++i) picture.palette.push_back(Rgb{0, static_cast<std::uint8_t>(i * 2), 200});
  picture.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);
  std::uint32_t state = 1;
  for (std::int32_t y = 0; y < kHeight; ++y) {
    for (std::int32_t x = 0; x < kWidth; ++x) {
      if (x % 4 == 0) state = state * 1664525u + 1013904223u;
      const std::int64_t dx = x - kWidth / 2;
      const std::int64_t dy = y - kHeight / 2;
      const std::int64_t r2 = dx * dx + dy * dy;
      std::uint8_t index = static_cast<std::uint8_t>((state >> 24) % 41);  // background grain
      if (r2 < 1000LL * 1000 && r2 >= 600LL * 600) index = static_cast<std::uint8_t>(41 + (state >> 24) % 100);
      if (y >= 200 && y < 300 && x >= 200 && x < kWidth - 200) index = static_cast<std::uint8_t>(141 + x % 115);
      picture.pixels[static_cast<std::size_t>(y) * kWidth + x] = index;
    }
  }
  return picture;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Time(int runs, const std::function<void()>& work) {
  std::vector<double> seconds;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return Median(seconds);
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : "/tmp";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const std::string target = (folder / "bench_similar_colors.gif").string();
  const Image picture = GrainyLogo();
  const PixelPoint corner{0, 0};

  auto save = [&](const SimilarColors& choices) {
    return Time(runs, [&] {
      ImagingComponent component;
      component.ImagePicture(picture);
      std::uint8_t packed = 0;
      SaveWithTransparency(component, target, GifPatchInput{kWidth, kHeight, 0, 0, true}, packed,
                           ExistingTarget::kReplace, SimilarBackground{choices, corner});
    });
  };
  const double exact = save(SimilarColors{});
  const double tolerance = save(SimilarColors{5, false});
  const double connected = save(SimilarColors{5, true});
  const double maskAll = Time(runs, [&] { (void)TransparentPixels(picture, corner, SimilarColors{5, false}); });
  const double maskConnected = Time(runs, [&] { (void)TransparentPixels(picture, corner, SimilarColors{5, true}); });
  const PixelMask mask = TransparentPixels(picture, corner, SimilarColors{5, true});
  const double write = Time(runs, [&] {
    Image copy = picture;
    WriteTransparentPixels(copy, mask, 0);
  });
  const double copyOnly = Time(runs, [&] { Image copy = picture; });
  std::filesystem::remove(target);

  std::size_t masked = 0;
  for (std::uint8_t m : mask) masked += m;
  std::printf("%d x %d picture, %zu pixels in the connected background; medians of %d runs\n", kWidth, kHeight,
              masked, runs);
  // What the choices add to a save: a copy of the picture, the mask and its write; the GIF's encoding
  // then differs with the pixels it is given (a background of one index compresses faster).
  std::printf("| Step | Seconds |\n|---|---:|\n");
  std::printf("| whole save, exact choices | %.3f |\n", exact);
  std::printf("| whole save, tolerance 5 %% | %.3f |\n", tolerance);
  std::printf("| whole save, tolerance 5 %%, connected | %.3f |\n", connected);
  std::printf("| added: copy + mask + write, tolerance 5 %% | %.3f |\n", copyOnly + maskAll + write);
  std::printf("| added: copy + mask + write, tolerance 5 %%, connected | %.3f |\n", copyOnly + maskConnected + write);
  std::printf("| (copy %.3f, mask %.3f or connected %.3f, write with the merge %.3f) | |\n", copyOnly, maskAll,
              maskConnected, write);
  return 0;
}
