// SPDX-License-Identifier: GPL-3.0-or-later
// The remap to a palette: the nearest entry for every pixel, the palette moved onto the means of its
// pixels, the same result on any number of threads, dithering that keeps the mean colour, the passes
// over colours counted in bins, and the reduction's threads.
#include "reduction/palette_remap.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <map>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "base/runtime_error.h"
#include "reduction/reduction_threads.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello {
namespace {

std::vector<Rgb> RandomColors(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Rgb> colors;
  for (std::size_t i = 0; i < count; ++i) {
    colors.push_back(Rgb{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                         static_cast<std::uint8_t>(random())});
  }
  return colors;
}

// The lowest index among the nearest entries, by trying every entry.
std::uint8_t NearestByTrial(const std::vector<Rgb>& palette, Rgb color) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < palette.size(); ++i) {
    if (SquaredDistance(palette[i], color) < SquaredDistance(palette[best], color)) best = i;
  }
  return static_cast<std::uint8_t>(best);
}

TEST(PaletteRemap, EveryPixelGetsItsNearestEntryAndEachEntryTheMeanOfItsPixels) {
  struct Case {
    const char* name;
    std::size_t entries;
    unsigned seed;
  };
  for (const Case& test : {Case{"full palette", 255, 1}, Case{"few entries", 5, 2}, Case{"one entry", 1, 3}}) {
    SCOPED_TRACE(test.name);
    std::vector<Rgb> palette = RandomColors(test.entries, test.seed);
    palette.push_back(palette.front());  // an entry twice: the lower index wins
    const Image image = testing::TrueColor(97, 61, RandomColors(97 * 61, test.seed + 10));
    RemappedPixels remapped = RemapToMeans(image, palette, 1, 3);
    ASSERT_EQ(remapped.indices.size(), image.pixels.size() / 3);
    ASSERT_EQ(remapped.palette.size(), palette.size());
    std::vector<std::array<long, 4>> sums(palette.size());
    for (std::size_t i = 0; i < remapped.indices.size(); ++i) {
      const Rgb color = image.PixelColor(static_cast<int>(i % 97), static_cast<int>(i / 97));
      ASSERT_EQ(remapped.indices[i], NearestByTrial(palette, color)) << "pixel " << i;
      std::array<long, 4>& sum = sums[remapped.indices[i]];
      sum[0] += color.red, sum[1] += color.green, sum[2] += color.blue, ++sum[3];
    }
    for (std::size_t e = 0; e < palette.size(); ++e) {
      const std::array<long, 4>& sum = sums[e];
      Rgb expected = palette[e];  // an entry without pixels stays
      if (sum[3] > 0) {
        auto mean = [&](long total) { return static_cast<std::uint8_t>((total + sum[3] / 2) / sum[3]); };
        expected = Rgb{mean(sum[0]), mean(sum[1]), mean(sum[2])};
      }
      EXPECT_EQ(remapped.palette[e], expected) << "entry " << e;
    }
  }
}

TEST(PaletteRemap, PalettedPixelsMapThroughTheirEntries) {
  const std::vector<Rgb> palette = RandomColors(40, 7);
  const std::vector<Rgb> source = RandomColors(200, 8);
  std::vector<std::uint8_t> pixels(33 * 21);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 37) % 200);
  const Image image = testing::Paletted(33, 21, source, pixels);
  RemappedPixels remapped = RemapToMeans(image, palette, 2, 1);
  RemappedPixels asTrueColor = RemapToMeans(testing::TrueColor(33, 21, [&] {
                                              std::vector<Rgb> colors;
                                              for (std::uint8_t p : pixels) colors.push_back(source[p]);
                                              return colors;
                                            }()),
                                            palette, 2, 1);
  EXPECT_EQ(remapped.indices, asTrueColor.indices);
  EXPECT_EQ(remapped.palette, asTrueColor.palette);
}

TEST(PaletteRemap, TheResultIsTheSameOnAnyNumberOfThreads) {
  const Image image = testing::TrueColor(120, 77, RandomColors(120 * 77, 21));
  const std::vector<Rgb> palette = RandomColors(256, 22);
  const RemappedPixels one = RemapToMeans(image, palette, 3, 1);
  for (int threads : {2, 5, 16, 200}) {
    const RemappedPixels many = RemapToMeans(image, palette, 3, threads);
    EXPECT_EQ(many.indices, one.indices) << threads << " threads";
    EXPECT_EQ(many.palette, one.palette) << threads << " threads";
    EXPECT_EQ(RefineOnPixels(image, palette, 3, threads), one.palette) << threads << " threads";
  }
}

TEST(PaletteRemap, DitheringBetweenTwoEntriesKeepsTheMeanColour) {
  // A flat grey between black and white: undithered every pixel is one entry, dithered about half and
  // half, so that the mean stays close to the grey.
  const Image image = testing::TrueColor(64, 64, std::vector<Rgb>(64 * 64, Rgb{100, 100, 100}));
  const std::vector<Rgb> palette{{0, 0, 0}, {255, 255, 255}};
  EXPECT_EQ(RemapToMeans(image, palette, 1, 1).indices, std::vector<std::uint8_t>(64 * 64, 0));
  std::vector<std::uint8_t> dithered = RemapDithered(image, palette);
  ASSERT_EQ(dithered.size(), 64u * 64u);
  double mean = 0;
  for (std::uint8_t index : dithered) mean += palette[index].red;
  mean /= static_cast<double>(dithered.size());
  EXPECT_NEAR(mean, 100.0, 2.0);
}

// The binned passes worked out the plain way: every bin of 4 x 4 x 4 colours goes whole to the entry
// nearest to its mean (by trying every entry), and each entry moves onto the mean of its bins' pixels.
std::vector<Rgb> BinnedPassesByTrial(const std::vector<Rgb>& colors, std::vector<Rgb> palette, int passes) {
  std::map<int, std::array<long, 4>> bins;
  for (Rgb color : colors) {
    std::array<long, 4>& bin = bins[(color.red >> 2) << 12 | (color.green >> 2) << 6 | (color.blue >> 2)];
    bin[0] += color.red, bin[1] += color.green, bin[2] += color.blue, ++bin[3];
  }
  for (int pass = 0; pass < passes; ++pass) {
    std::vector<std::array<long, 4>> sums(palette.size());
    for (const auto& [at, bin] : bins) {
      auto mean = [&](long sum) { return static_cast<std::uint8_t>((sum + bin[3] / 2) / bin[3]); };
      std::array<long, 4>& sum = sums[NearestByTrial(palette, Rgb{mean(bin[0]), mean(bin[1]), mean(bin[2])})];
      for (int k = 0; k < 4; ++k) sum[k] += bin[k];
    }
    for (std::size_t e = 0; e < palette.size(); ++e) {
      auto mean = [&](long total) { return static_cast<std::uint8_t>((total + sums[e][3] / 2) / sums[e][3]); };
      if (sums[e][3] > 0) palette[e] = Rgb{mean(sums[e][0]), mean(sums[e][1]), mean(sums[e][2])};
    }
  }
  return palette;
}

TEST(PaletteRemap, BinnedPassesMoveEachEntryOntoTheMeanOfItsBins) {
  struct Case {
    const char* name;
    std::size_t entries;
    int passes;
  };
  // Clustered colours, as a photograph's are: entries crowd where the pixels do, and bins on the
  // borders between them change hands from pass to pass.
  std::mt19937 random(31);
  std::vector<Rgb> colors;
  for (int i = 0; i < 40000; ++i) {
    const int centre = 40 + 60 * static_cast<int>(random() % 4);
    auto near = [&] { return static_cast<std::uint8_t>(centre + static_cast<int>(random() % 41) - 20); };
    colors.push_back(Rgb{near(), near(), near()});
  }
  const Image image = testing::TrueColor(200, 200, colors);
  for (const Case& test : {Case{"full palette", 255, 6}, Case{"few entries", 7, 10}, Case{"no pass", 50, 0}}) {
    SCOPED_TRACE(test.name);
    std::vector<Rgb> palette = RandomColors(test.entries, 32);
    palette.push_back(palette.back());  // an entry twice: the lower index takes its bins
    const std::vector<Rgb> expected = BinnedPassesByTrial(colors, palette, test.passes);
    for (int threads : {1, 4}) {
      EXPECT_EQ(RefineOnBins(BinnedColors(image), palette, test.passes, threads), expected) << threads;
    }
  }
}

TEST(PaletteRemap, BinnedPassesCountAPalettedImageByItsEntries) {
  const std::vector<Rgb> source = RandomColors(200, 41);
  std::vector<std::uint8_t> pixels(61 * 37);
  std::vector<Rgb> colors;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint8_t>((i * 13) % 200);
    colors.push_back(source[pixels[i]]);
  }
  const std::vector<Rgb> palette = RandomColors(30, 42);
  EXPECT_EQ(RefineOnBins(BinnedColors(testing::Paletted(61, 37, source, pixels)), palette, 4, 1),
            RefineOnBins(BinnedColors(testing::TrueColor(61, 37, colors)), palette, 4, 1));
}

TEST(PaletteRemap, BinsRefuseMorePixelsThanTheirSumsHold) {
  const std::int32_t side = 4001;  // 16,008,001 pixels
  const Image image =
      testing::Paletted(side, side, {Rgb{1, 2, 3}}, std::vector<std::uint8_t>(std::size_t{side} * side));
  EXPECT_EQ(testing::ErrorNumberOf([&] { BinnedColors(image); }), kErrInvalidCall);
}

// The reduction's threads: every part runs, and what one throws comes back to the caller once all have
// ended, whichever thread threw it.
TEST(ReductionThreads, EveryPartRunsAndAThrowComesBack) {
  for (std::size_t thrower : {std::size_t{0}, std::size_t{3}}) {
    std::vector<int> ran(5, 0);
    EXPECT_THROW(OnThreads(5,
                           [&](std::size_t k) {
                             ran[k] = 1;
                             if (k == thrower) throw std::bad_alloc();
                           }),
                 std::bad_alloc);
    EXPECT_EQ(ran, std::vector<int>(5, 1)) << "part " << thrower << " threw";
  }
}

// The threads are kept between calls. A part that shares out work of its own, calls from two threads at
// once, and a call in a child forked after the threads started (which has none of them) must all run
// every part, each but the first off the calling thread, and return.
TEST(ReductionThreads, NestedConcurrentAndForkedCallsRunEveryPart) {
  auto allRun = [](std::size_t parts, const std::function<void(std::size_t)>& inside = {}) {
    std::vector<std::thread::id> ranOn(parts);
    OnThreads(parts, [&](std::size_t k) {
      ranOn[k] = std::this_thread::get_id();
      if (inside) inside(k);
    });
    for (std::size_t k = 0; k < parts; ++k) {
      if ((ranOn[k] == std::this_thread::get_id()) != (k == 0)) return false;
    }
    return true;
  };
  for (std::size_t parts : {3, 7, 2, 9, 1}) EXPECT_TRUE(allRun(parts)) << parts << " parts";

  std::vector<int> nested(4, 0);
  EXPECT_TRUE(allRun(4, [&](std::size_t k) { nested[k] = allRun(3) ? 1 : 0; }));
  EXPECT_EQ(nested, std::vector<int>(4, 1));

  std::array<int, 2> rounds{};
  std::vector<std::thread> callers;
  for (int& done : rounds) {
    callers.emplace_back([&done, &allRun] {
      for (int i = 0; i < 50; ++i) done += allRun(4) ? 1 : 0;
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(rounds, (std::array<int, 2>{50, 50}));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(10);  // a child that waits for threads it lacks dies of the alarm
    ::_exit(allRun(6) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace vitrello
