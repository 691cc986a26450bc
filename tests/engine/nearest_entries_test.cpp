// SPDX-License-Identifier: GPL-3.0-or-later
// The nearest palette entry of a colour, against a search of every entry: palettes spread over the cube,
// crowded into a corner of it (cells of many entries), with repeated entries (the lowest index wins),
// with entries at the cube's faces, and one palette after another in the same finder.
#include "reduction/nearest_entries.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vitrello {
namespace {

// The lowest index among the nearest entries, by trying every entry.
std::uint8_t NearestByTrial(const std::vector<Rgb>& palette, Rgb color) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < palette.size(); ++i) {
    if (SquaredDistance(palette[i], color) < SquaredDistance(palette[best], color)) best = i;
  }
  return static_cast<std::uint8_t>(best);
}

std::uint8_t Byte(unsigned value) { return static_cast<std::uint8_t>(value); }

struct PaletteCase {
  std::string name;
  std::vector<Rgb> palette;
  Rgb low;   // the box of colours tried one by one
  Rgb high;
};

std::vector<PaletteCase> Cases() {
  std::mt19937 random(2312);
  std::vector<PaletteCase> cases;
  std::vector<Rgb> spread;
  for (int i = 0; i < 256; ++i) spread.push_back(Rgb{Byte(random()), Byte(random()), Byte(random())});
  cases.push_back({"spread over the cube", spread, {96, 96, 96}, {143, 143, 143}});
  // 256 entries within 12 x 12 x 12: every cell near them holds many.
  std::vector<Rgb> crowded;
  for (int i = 0; i < 256; ++i) {
    crowded.push_back(Rgb{Byte(100 + random() % 12), Byte(50 + random() % 12), Byte(200 + random() % 12)});
  }
  cases.push_back({"crowded", crowded, {88, 38, 188}, {123, 73, 223}});
  // A grid of entries, each twice: halfway colours tie between neighbours, repeats between twins.
  std::vector<Rgb> twins;
  for (int i = 0; i < 128; ++i) twins.push_back(Rgb{Byte(10 * (i % 5)), Byte(10 * (i / 5 % 5)), Byte(10 * (i / 25))});
  const std::vector<Rgb> firstHalf = twins;
  twins.insert(twins.begin(), firstHalf.rbegin(), firstHalf.rend());
  cases.push_back({"twins on a grid", twins, {0, 0, 0}, {47, 47, 55}});
  cases.push_back({"faces of the cube", {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}},
                   {200, 0, 0}, {255, 63, 63}});
  cases.push_back({"one entry", {{17, 200, 3}}, {0, 192, 0}, {31, 223, 31}});
  return cases;
}

TEST(NearestEntries, EveryColourGetsTheLowestOfItsNearestEntries) {
  NearestEntries finder;
  std::mt19937 random(99);
  for (const PaletteCase& test : Cases()) {
    SCOPED_TRACE(test.name);
    finder.Reset(test.palette);
    for (int r = test.low.red; r <= test.high.red; ++r) {
      for (int g = test.low.green; g <= test.high.green; ++g) {
        for (int b = test.low.blue; b <= test.high.blue; ++b) {
          const Rgb color{Byte(r), Byte(g), Byte(b)};
          const int found = finder.Nearest(r, g, b);
          ASSERT_EQ(found, int{NearestByTrial(test.palette, color)}) << r << ", " << g << ", " << b;
        }
      }
    }
    for (int i = 0; i < 20000; ++i) {
      const Rgb color{Byte(random()), Byte(random()), Byte(random())};
      const int found = finder.Nearest(color.red, color.green, color.blue);
      ASSERT_EQ(found, int{NearestByTrial(test.palette, color)})
          << int{color.red} << ", " << int{color.green} << ", " << int{color.blue};
    }
  }
}

}  // namespace
}  // namespace vitrello
