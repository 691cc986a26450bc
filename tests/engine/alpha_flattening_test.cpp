// SPDX-License-Identifier: GPL-3.0-or-later
// The transparent colour that fully transparent samples take, and compositing onto it.
#include "codecs/alpha_flattening.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vitrello {
namespace {

using Sample = std::array<std::uint8_t, 4>;

// Lays the samples end to end as red, green, blue, alpha bytes, the layout that TransparentColor
// and FlattenOnto are given here.
std::vector<std::uint8_t> Samples(const std::vector<Sample>& samples) {
  std::vector<std::uint8_t> bytes;
  for (const Sample& s : samples) bytes.insert(bytes.end(), s.begin(), s.end());
  return bytes;
}

TEST(TransparentColor, TheFilesColourWhenFreeElseOneNoVisibleSampleHas) {
  struct Case {
    const char* name;
    std::vector<Sample> samples;
    Rgb expected;
  };
  // Eight colours, each held by a sample that is at least partly visible. Alphas of 1 and 128
  // stand among the 255s because even a faint sample makes its colour unavailable.
  const std::vector<Sample> candidates{{255, 255, 255, 255}, {0, 0, 0, 255},     {255, 0, 255, 255}, {0, 255, 0, 255},
                                       {0, 255, 255, 1},     {255, 255, 0, 255}, {0, 0, 255, 255},   {255, 0, 0, 128}};
  // The two added samples have alpha 0 and differ, so they offer no common colour and the choice
  // must go past all eight, to 254, 255, 255.
  std::vector<Sample> everyCandidate = candidates;
  everyCandidate.push_back({1, 2, 3, 0});
  everyCandidate.push_back({4, 5, 6, 0});
  // The expected colours fix the order of the first fallbacks: white, then black once white is
  // taken, then magenta once both are. White is also the answer when no sample has alpha 0.
  const std::vector<Case> cases{
      {"all agree and none visible has it", {{10, 20, 30, 0}, {10, 20, 30, 0}, {200, 0, 0, 255}}, {10, 20, 30}},
      {"all agree on a colour an opaque sample has", {{0, 0, 0, 0}, {0, 0, 0, 255}}, {255, 255, 255}},
      {"all agree on a colour a partly transparent sample has",
       {{255, 255, 255, 0}, {255, 255, 255, 200}, {9, 9, 9, 255}},
       {0, 0, 0}},
      {"they differ", {{0, 0, 0, 0}, {9, 9, 9, 0}, {1, 2, 3, 255}}, {255, 255, 255}},
      {"they differ and white is taken", {{0, 0, 0, 0}, {9, 9, 9, 0}, {255, 255, 255, 255}}, {0, 0, 0}},
      {"they differ and white and black are taken",
       {{5, 5, 5, 0}, {9, 9, 9, 0}, {255, 255, 255, 255}, {0, 0, 0, 30}},
       {255, 0, 255}},
      {"every candidate is taken", everyCandidate, {254, 255, 255}},
      {"none is fully transparent", {{10, 10, 10, 128}, {20, 20, 20, 255}}, {255, 255, 255}},
      {"no samples", {}, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TransparentColor(Samples(c.samples)), c.expected);
  }
}

TEST(Composite, BlendsEachChannelRoundedToNearest) {
  // Red is 200 * 128 / 255 = 100.4, green 50.2, and blue comes from the background alone: 255 *
  // 127 / 255 = 127.
  EXPECT_EQ(Composite({200, 100, 0}, 128, {0, 0, 255}), (Rgb{100, 50, 127}));
  // Alpha 0 must give exactly the background and alpha 255 exactly the sample, with no rounding
  // drift.
  EXPECT_EQ(Composite({200, 100, 0}, 0, {1, 2, 3}), (Rgb{1, 2, 3}));
  EXPECT_EQ(Composite({200, 100, 0}, 255, {1, 2, 3}), (Rgb{200, 100, 0}));
  EXPECT_EQ(Composite({255, 255, 255}, 1, {0, 0, 0}), (Rgb{1, 1, 1}));  // 1.0 exactly
  EXPECT_EQ(Composite({127, 127, 127}, 1, {0, 0, 0}), (Rgb{0, 0, 0}));  // 0.498
}

TEST(FlattenOnto, TurnsSamplesIntoCompositedColoursInPlace) {
  // One sample for each kind of alpha: none, partial and full.
  std::vector<std::uint8_t> rgba = Samples({{9, 9, 9, 0}, {200, 100, 0, 128}, {1, 2, 3, 255}});
  FlattenOnto(rgba, {0, 0, 255});
  // Three bytes remain of each four, so the vector shrinks from 12 bytes to 9.
  EXPECT_EQ(rgba, (std::vector<std::uint8_t>{0, 0, 255, 100, 50, 127, 1, 2, 3}));
}

}  // namespace
}  // namespace vitrello
