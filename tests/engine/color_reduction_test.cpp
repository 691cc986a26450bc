// SPDX-License-Identifier: GPL-3.0-or-later
// Colour reduction: exact palettes for images that fit, close quantization for photographs.
#include "reduction/color_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "reduction/reduction_threads.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello {
namespace {

using testing::ErrorNumberOf;

using testing::Paletted;
using testing::TrueColor;

// n distinct colours, none black, in a scrambled order.
std::vector<Rgb> DistinctColors(int n) {
  std::vector<Rgb> colors;
  for (int i = 0; i < n; ++i) {
    colors.push_back(Rgb{static_cast<std::uint8_t>(i * 37 + 1), static_cast<std::uint8_t>(255 - i),
                         static_cast<std::uint8_t>((i * 91) % 256)});
  }
  return colors;
}

std::vector<std::uint8_t> Pattern(std::size_t count, int modulus) {
  std::vector<std::uint8_t> indices(count);
  for (std::size_t i = 0; i < count; ++i) indices[i] = static_cast<std::uint8_t>((i * 7 + i / 5) % modulus);
  return indices;
}

const Rgb kRed{255, 0, 0};
const Rgb kTeal{0, 128, 128};
const Rgb kCream{250, 240, 200};

struct ExactCase {
  std::string name;
  Image input;
  int colors;
  std::vector<Rgb> front;               // the palette's first entries; the rest must be black
  std::vector<std::uint8_t> indices;    // the expected pixels
};

std::vector<ExactCase> ExactCases() {
  std::vector<ExactCase> cases;
  std::vector<Rgb> sixteen = DistinctColors(16);
  std::vector<std::uint8_t> pattern16 = Pattern(12 * 5, 16);
  cases.push_back({"paletted16To256", Paletted(12, 5, sixteen, pattern16), 256, sixteen, pattern16});
  std::vector<Rgb> four = DistinctColors(4);
  std::vector<std::uint8_t> pattern4 = Pattern(9, 4);
  cases.push_back({"paletted4To16", Paletted(3, 3, four, pattern4), 16, four, pattern4});
  // A full palette of which three entries are used, two of them alike: the used colours in palette order.
  std::vector<Rgb> full = DistinctColors(256);
  full[200] = full[9];
  cases.push_back({"paletted256ThreeUsedTo8", Paletted(4, 1, full, {200, 40, 9, 200}), 8, {full[9], full[40]},
                   {0, 1, 0, 0}});
  cases.push_back({"trueColor3", TrueColor(3, 2, {kTeal, kRed, kTeal, kCream, kRed, kRed}), 256,
                   {kTeal, kRed, kCream}, {0, 1, 0, 2, 1, 1}});
  std::vector<Rgb> all = DistinctColors(256);
  std::vector<std::uint8_t> identity(256);
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<std::uint8_t>(i);
  cases.push_back({"trueColor256Distinct", TrueColor(16, 16, all), 256, all, identity});
  cases.push_back({"trueColor3To3", TrueColor(3, 1, {kCream, kRed, kTeal}), 3, {kCream, kRed, kTeal}, {0, 1, 2}});
  cases.push_back({"oneColorTo1", TrueColor(2, 2, {kRed, kRed, kRed, kRed}), 1, {kRed}, {0, 0, 0, 0}});
  return cases;
}

TEST(ColorReduction, ImagesThatFitKeepTheirColoursExactly) {
  for (const ExactCase& test : ExactCases()) {
    SCOPED_TRACE(test.name);
    Image result = ReduceToPalette(test.input, test.colors, false);
    EXPECT_EQ(result.width, test.input.width);
    EXPECT_EQ(result.height, test.input.height);
    ASSERT_EQ(result.palette.size(), static_cast<std::size_t>(test.colors));
    EXPECT_TRUE(std::equal(test.front.begin(), test.front.end(), result.palette.begin()));
    EXPECT_TRUE(std::all_of(result.palette.begin() + static_cast<std::ptrdiff_t>(test.front.size()),
                            result.palette.end(), [](const Rgb& color) { return color == Rgb{}; }));
    EXPECT_EQ(result.pixels, test.indices);
  }
}

// A photograph stand-in: smooth gradients in three directions with noise, and a flat rectangle of one
// colour at columns 20-79, rows 30-69.
constexpr Rgb kFlat{37, 120, 201};
bool InFlatRegion(int x, int y) { return x >= 20 && x < 80 && y >= 30 && y < 70; }

int Distance(Rgb a, Rgb b) {
  return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

Image PhotoLike(int width, int height) {
  std::mt19937 random(12345);
  std::vector<Rgb> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (InFlatRegion(x, y)) {
        pixels.push_back(kFlat);
        continue;
      }
      auto channel = [&](int value) {
        int noisy = value + static_cast<int>(random() % 17) - 8;
        return static_cast<std::uint8_t>(std::clamp(noisy, 0, 255));
      };
      pixels.push_back(Rgb{channel(x * 255 / width), channel(y * 255 / height),
                           channel((x + 2 * y) * 255 / (width + 2 * height))});
    }
  }
  return TrueColor(width, height, pixels);
}

TEST(ColorReduction, PhotographGetsFullPaletteOfCloseColours) {
  const int width = 240;
  const int height = 160;
  Image photo = PhotoLike(width, height);
  for (bool dither : {false, true}) {
    SCOPED_TRACE(dither ? "dithered" : "not dithered");
    Image result = ReduceToPalette(photo, 256, dither);
    ASSERT_EQ(result.palette.size(), 256u);
    ASSERT_EQ(result.pixels.size(), static_cast<std::size_t>(width * height));
    long long sumOfWorst = 0;
    int worst = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        Rgb want = photo.PixelColor(x, y);
        Rgb got = result.PixelColor(x, y);
        int difference = std::max({std::abs(want.red - got.red), std::abs(want.green - got.green),
                                   std::abs(want.blue - got.blue)});
        worst = std::max(worst, difference);
        sumOfWorst += difference;
      }
    }
    // The noise alone is up to 8 away from the gradients; dithering trades the worst pixel for the mean.
    EXPECT_LE(static_cast<double>(sumOfWorst) / (width * height), dither ? 12.0 : 10.0);
    if (!dither) {
      EXPECT_LE(worst, 32);
      std::uint8_t flatIndex = result.pixels[30 * width + 20];
      for (int y = 30; y < 70; ++y) {
        for (int x = 20; x < 80; ++x) ASSERT_EQ(result.pixels[y * width + x], flatIndex) << x << ", " << y;
      }
    }
  }
}

// Large images get their palette from a sample of their pixels, and libimagequant its first palette
// from a sample of that: the flat rectangle, 0.06 % of the pixels and far from every other colour,
// still gets an entry of its own colour.
TEST(ColorReduction, LargePhotographGetsCloseColoursAndKeepsFlatRegions) {
  const int width = 2100;
  const int height = 2000;
  Image photo = PhotoLike(width, height);
  Image result = ReduceToPalette(photo, 256, false);
  ASSERT_EQ(result.palette.size(), 256u);
  long long sum = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) sum += Distance(result.PixelColor(x, y), photo.PixelColor(x, y));
  }
  EXPECT_LE(static_cast<double>(sum) / (static_cast<double>(width) * height), 10.0);
  EXPECT_LE(Distance(result.PixelColor(20, 30), kFlat), 1);
  std::uint8_t flatIndex = result.pixels[30 * width + 20];
  for (int y = 30; y < 70; ++y) {
    for (int x = 20; x < 80; ++x) ASSERT_EQ(result.pixels[y * width + x], flatIndex) << x << ", " << y;
  }
}

// The sample must see lines one pixel wide on odd rows and columns: here they hold every colour but
// the white background.
TEST(ColorReduction, LargeImageKeepsColoursOfOnePixelLines) {
  const int width = 2100;
  const int height = 2000;
  Image image{width, height, {}, std::vector<std::uint8_t>(std::size_t{3} * width * height, 255)};
  auto set = [&](int x, int y, Rgb color) {
    std::uint8_t* pixel = &image.pixels[3 * (static_cast<std::size_t>(y) * width + x)];
    pixel[0] = color.red, pixel[1] = color.green, pixel[2] = color.blue;
  };
  auto rowColor = [](int x) {
    return Rgb{static_cast<std::uint8_t>(x % 256), static_cast<std::uint8_t>(x / 8), 40};
  };
  auto columnColor = [](int y) {
    return Rgb{200, static_cast<std::uint8_t>(y % 256), static_cast<std::uint8_t>(y / 8)};
  };
  for (int x = 0; x < width; ++x) set(x, 1001, rowColor(x));
  for (int y = 0; y < height; ++y) set(1501, y, columnColor(y));

  Image result = ReduceToPalette(image, 256, false);
  ASSERT_EQ(result.palette.size(), 256u);
  long long rowSum = 0;
  long long columnSum = 0;
  for (int x = 0; x < width; ++x) rowSum += Distance(result.PixelColor(x, 1001), image.PixelColor(x, 1001));
  for (int y = 0; y < height; ++y) columnSum += Distance(result.PixelColor(1501, y), image.PixelColor(1501, y));
  EXPECT_LE(static_cast<double>(rowSum) / width, 16.0);
  EXPECT_LE(static_cast<double>(columnSum) / height, 16.0);
  EXPECT_EQ(result.PixelColor(0, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(result.pixels[0], result.pixels[std::size_t{width} * height - 1]);
}

// The window reduces on every core, the batch command's workers on one each: both must save the same file.
TEST(ColorReduction, TheResultIsTheSameOnAnyNumberOfThreads) {
  const Image photo = PhotoLike(1500, 900);  // above a million pixels, so that the palette comes from a sample
  SetReductionThreads(1);
  const Image one = ReduceToPalette(photo, 256, false);
  for (int threads : {3, 15}) {
    SetReductionThreads(threads);
    const Image many = ReduceToPalette(photo, 256, false);
    EXPECT_EQ(many.palette, one.palette) << threads << " threads";
    EXPECT_EQ(many.pixels, one.pixels) << threads << " threads";
  }
  SetReductionThreads(CoresAvailable());
}

TEST(ColorReduction, PalettedImageWithTooManyColoursIsQuantized) {
  Image photo = ReduceToPalette(PhotoLike(64, 64), 256, false);
  Image result = ReduceToPalette(photo, 16, false);
  ASSERT_EQ(result.palette.size(), 16u);
  int worst = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      Rgb want = photo.PixelColor(x, y);
      Rgb got = result.PixelColor(x, y);
      worst = std::max({worst, std::abs(want.red - got.red), std::abs(want.green - got.green),
                        std::abs(want.blue - got.blue)});
    }
  }
  EXPECT_LE(worst, 100);
}

TEST(ColorReduction, BadArgumentsRaise5) {
  Image good = TrueColor(2, 1, {kRed, kTeal});
  Image shortPixels = good;
  shortPixels.pixels.pop_back();
  struct Case {
    std::string name;
    Image image;
    int colors;
  };
  std::vector<Case> cases{
      {"noColours", good, 0},       {"257Colours", good, 257},          {"negative", good, -1},
      {"emptyImage", Image{}, 256}, {"pixelsShort", shortPixels, 256},
      {"indicesForTrueColour", Paletted(2, 1, {}, {0, 0}), 256},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(ErrorNumberOf([&] { ReduceToPalette(test.image, test.colors, false); }), kErrInvalidCall);
  }
}

}  // namespace
}  // namespace vitrello
