// SPDX-License-Identifier: GPL-3.0-or-later
// Similar colours and the connected background: the tolerance at its boundaries and beside
// ImageMagick's -fuzz, the fill from the pressed pixel and from the picture's edge, and the mask written
// into a paletted picture with a spare entry for the other pixels of the transparent colour.
#include "transparency/similar_colors.h"
#include "transparency/transparent_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "imagefiles/open_steps.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

constexpr Rgb kWhite{255, 255, 255};

struct ToleranceCase {
  Rgb color;
  Rgb background;
  double percent;
  bool within;
};

// The distance counts over that of black to white (255 sqrt 3): a grey step of 51 on all three
// components is exactly 20 %, a step of 88 on one component just inside it.
TEST(WithinTolerance, CountsTheDistanceOverThatOfBlackToWhite) {
  const ToleranceCase cases[] = {
      {kWhite, kWhite, 0, true},
      {Rgb{254, 255, 255}, kWhite, 0, false},  // 0 %: the exact colour alone
      {Rgb{204, 204, 204}, kWhite, 20, true},  // on the boundary
      {Rgb{203, 204, 204}, kWhite, 20, false},
      {Rgb{204, 204, 204}, kWhite, 19.99, false},
      {Rgb{167, 255, 255}, kWhite, 20, true},  // 88 <= 20 % of 441.67
      {Rgb{166, 255, 255}, kWhite, 20, false},
      {Rgb{251, 255, 255}, kWhite, 1, true},   // 4 <= 4.42
      {Rgb{250, 255, 255}, kWhite, 1, false},
      {Rgb{243, 243, 243}, kWhite, 5, true},   // 12 sqrt 3 = 20.8 <= 22.08
      {Rgb{242, 242, 242}, kWhite, 5, false},
      {Rgb{0, 0, 0}, kWhite, 100, true},       // the largest distance
      {Rgb{0, 0, 0}, kWhite, 99.99, false},
      {Rgb{0, 0, 0}, kWhite, 250, true},       // held at 100 %
      {kWhite, Rgb{0, 0, 1}, -3, false},       // held at 0 %
  };
  for (const ToleranceCase& c : cases) {
    EXPECT_EQ(WithinTolerance(c.color, c.background, c.percent), c.within)
        << int(c.color.red) << "," << int(c.color.green) << "," << int(c.color.blue) << " at " << c.percent << " %";
  }
}

// 60 x 50 colours scattered around a reference colour from a fixed sequence, some near it and some far.
Image ScatteredColors(Rgb around) {
  std::vector<Rgb> colors;
  std::uint32_t state = 12345;
  auto next = [&](int centre, int spread) {
    state = state * 1103515245u + 12345u;
    const int value = centre + static_cast<int>((state >> 16) % static_cast<std::uint32_t>(2 * spread + 1)) - spread;
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
  };
  for (int i = 0; i < 60 * 50; ++i) {
    const int spread = 2 + i % 100;
    colors.push_back(Rgb{next(around.red, spread), next(around.green, spread), next(around.blue, spread)});
  }
  return TrueColor(60, 50, colors);
}

// For the same percentage, the same pixels as `convert -fuzz N% -transparent COLOUR`.
TEST(TransparentPixelsOfColor, TakesThePixelsImageMagicksFuzzTakes) {
  TempDir dir;
  const Rgb background{250, 240, 230};
  const Image picture = ScatteredColors(background);
  WriteBytes(dir.File("in.ppm"), EncodePpm(picture));
  for (double percent : {1.0, 2.5, 5.0, 10.0, 15.0, 20.0}) {
    SCOPED_TRACE(percent);
    RunOrFail(std::string(kImageMagick) + " " + Quote(dir.File("in.ppm")) + " -fuzz " + std::to_string(percent) +
              "% -transparent 'rgb(250,240,230)' " + Quote(dir.File("out.png")));
    const RgbaImage theirs = DecodeWithPillow(dir.File("out.png"));
    const PixelMask ours = TransparentPixelsOfColor(picture, background, SimilarColors{percent, false});
    std::size_t transparent = 0;
    for (std::size_t at = 0; at < ours.size(); ++at) {
      ASSERT_EQ(ours[at] == 1, theirs.pixels[at][3] == 0) << "pixel " << at;
      transparent += ours[at];
    }
    EXPECT_GT(transparent, 0u);
    EXPECT_LT(transparent, ours.size());
  }
}

// 11 x 11, palette white (0), red (1), near-white (2), then 253 unused colours: a white background ring
// around a red square frame (3..7) that holds a white island (4..6). `gapIndex` is the pixel at (5, 3)
// in the frame's top side.
Image RingAroundIsland(std::uint8_t gapIndex = 1) {
  std::vector<Rgb> palette{kWhite, kRed, Rgb{250, 250, 250}};
  for (int i = 3; i < 256; ++i) palette.push_back(Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 9});
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 11; ++x) {
      const bool square = x >= 3 && x <= 7 && y >= 3 && y <= 7;
      const bool island = x >= 4 && x <= 6 && y >= 4 && y <= 6;
      pixels.push_back(x == 5 && y == 3 ? gapIndex : square && !island ? 1 : 0);
    }
  }
  return Paletted(11, 11, palette, pixels);
}

bool InIsland(std::size_t at) {
  const std::size_t x = at % 11;
  const std::size_t y = at / 11;
  return x >= 4 && x <= 6 && y >= 4 && y <= 6;
}
bool InSquare(std::size_t at) {
  const std::size_t x = at % 11;
  const std::size_t y = at / 11;
  return x >= 3 && x <= 7 && y >= 3 && y <= 7;
}

std::size_t Count(const PixelMask& mask) {
  std::size_t count = 0;
  for (std::uint8_t m : mask) count += m;
  return count;
}

TEST(TransparentPixels, TheConnectedChoiceLeavesAnIslandOfTheSameColour) {
  const Image picture = RingAroundIsland();
  const PixelMask connected = TransparentPixels(picture, PixelPoint{0, 0}, SimilarColors{0, true});
  const PixelMask everywhere = TransparentPixels(picture, PixelPoint{0, 0}, SimilarColors{0, false});
  for (std::size_t at = 0; at < connected.size(); ++at) {
    EXPECT_EQ(connected[at], InSquare(at) ? 0 : 1) << at;
    EXPECT_EQ(everywhere[at], InSquare(at) && !InIsland(at) ? 0 : 1) << at;
  }
  // Pressed on the island, only the island.
  const PixelMask island = TransparentPixels(picture, PixelPoint{5, 5}, SimilarColors{0, true});
  for (std::size_t at = 0; at < island.size(); ++at) EXPECT_EQ(island[at], InIsland(at) ? 1 : 0) << at;
}

TEST(TransparentPixels, TheFillPassesOnlyThroughSideNeighboursWithinTheTolerance) {
  // A near-white gap in the frame lets the fill in once the tolerance takes it.
  const Image bridged = RingAroundIsland(2);
  EXPECT_EQ(Count(TransparentPixels(bridged, PixelPoint{0, 0}, SimilarColors{0, true})), 96u);
  EXPECT_EQ(Count(TransparentPixels(bridged, PixelPoint{0, 0}, SimilarColors{1, true})), 96u);  // 8.7 > 4.4
  EXPECT_EQ(Count(TransparentPixels(bridged, PixelPoint{0, 0}, SimilarColors{2, true})), 96u + 1 + 9);

  // Pixels that touch only at a corner are not connected.
  Image diagonal = Paletted(3, 3, {kWhite, kRed}, {0, 1, 1,
                                                    1, 0, 1,
                                                    1, 1, 0});
  EXPECT_EQ(TransparentPixels(diagonal, PixelPoint{0, 0}, SimilarColors{0, true}),
            (PixelMask{1, 0, 0, 0, 0, 0, 0, 0, 0}));
  // A true-colour picture fills alike.
  Image trueColor = TrueColor(3, 1, {kWhite, Rgb{250, 250, 250}, kWhite});
  EXPECT_EQ(TransparentPixels(trueColor, PixelPoint{2, 0}, SimilarColors{2, true}), (PixelMask{1, 1, 1}));
  EXPECT_EQ(TransparentPixels(trueColor, PixelPoint{2, 0}, SimilarColors{0, true}), (PixelMask{0, 0, 1}));
  // A point outside the picture takes nothing.
  EXPECT_EQ(Count(TransparentPixels(diagonal, PixelPoint{3, 0}, SimilarColors{50, true})), 0u);
}

TEST(TransparentPixelsOfColor, TheConnectedChoiceStartsFromThePicturesEdge) {
  const Image picture = RingAroundIsland();
  const PixelMask fromEdge = TransparentPixelsOfColor(picture, kWhite, SimilarColors{0, true});
  EXPECT_EQ(fromEdge, TransparentPixels(picture, PixelPoint{0, 0}, SimilarColors{0, true}));
  // A white square in the middle of red touches no edge: nothing is connected to the edge.
  const Image inside = Paletted(3, 3, {kWhite, kRed}, {1, 1, 1, 1, 0, 1, 1, 1, 1});
  EXPECT_EQ(Count(TransparentPixelsOfColor(inside, kWhite, SimilarColors{0, true})), 0u);
  EXPECT_EQ(Count(TransparentPixelsOfColor(inside, kWhite, SimilarColors{0, false})), 1u);
}

// The colour every pixel shows.
std::vector<Rgb> Colors(const Image& picture) {
  std::vector<Rgb> colors;
  for (std::uint8_t index : picture.pixels) colors.push_back(picture.palette[index]);
  return colors;
}

// After the write, the masked pixels alone use the transparent index, and every pixel keeps its colour
// save those within the tolerance, which show the transparent colour.
void ExpectWritten(const Image& before, const Image& after, const PixelMask& mask, int transparentIndex) {
  const std::vector<Rgb> was = Colors(before);
  const std::vector<Rgb> is = Colors(after);
  for (std::size_t at = 0; at < mask.size(); ++at) {
    EXPECT_EQ(after.pixels[at] == transparentIndex, mask[at] == 1) << "pixel " << at;
    if (!mask[at]) {
      EXPECT_EQ(is[at], was[at]) << "pixel " << at;
    }
  }
  EXPECT_EQ(after.palette[static_cast<std::size_t>(transparentIndex)],
            before.palette[static_cast<std::size_t>(transparentIndex)]);
}

TEST(WriteTransparentPixels, TheIslandMovesToASpareEntryOfItsColour) {
  const Image before = RingAroundIsland();
  Image after = before;
  const PixelMask mask = TransparentPixels(before, PixelPoint{0, 0}, SimilarColors{0, true});
  EXPECT_EQ(WriteTransparentPixels(after, mask, 0), std::nullopt);
  ExpectWritten(before, after, mask, 0);
  // The first entry no pixel used took white.
  EXPECT_EQ(after.pixels[5 * 11 + 5], 2);
  EXPECT_EQ(after.palette[2], kWhite);
}

TEST(WriteTransparentPixels, AnEntryThatRepeatsTheColourComesFirst) {
  Image before = RingAroundIsland();
  before.palette[200] = kWhite;
  Image after = before;
  const PixelMask mask = TransparentPixels(before, PixelPoint{0, 0}, SimilarColors{0, true});
  WriteTransparentPixels(after, mask, 0);
  ExpectWritten(before, after, mask, 0);
  EXPECT_EQ(after.pixels[5 * 11 + 5], 200);
}

TEST(WriteTransparentPixels, APaletteOfFewerEntriesGrowsByOne) {
  const Image before = Paletted(3, 1, {kWhite, kRed}, {0, 1, 0});
  Image after = before;
  WriteTransparentPixels(after, PixelMask{1, 0, 0}, 0);
  EXPECT_EQ(after.palette, (std::vector<Rgb>{kWhite, kRed, kWhite}));
  EXPECT_EQ(after.pixels, (std::vector<std::uint8_t>{0, 1, 2}));
}

TEST(WriteTransparentPixels, PixelsWithinTheToleranceTakeTheTransparentIndex) {
  const Image before = RingAroundIsland(2);
  Image after = before;
  const PixelMask mask = TransparentPixels(before, PixelPoint{0, 0}, SimilarColors{2, false});
  EXPECT_EQ(Count(mask), 96u + 1 + 9);
  WriteTransparentPixels(after, mask, 0);
  ExpectWritten(before, after, mask, 0);
}

// 16 x 17 pixels that use every entry, each of its own colour, so that no entry is spare: the first 256
// pixels take entries 0-255 in turn, the last row entry 41. Entries 7 and 8 lie 1 apart in red, 40 and 41
// 1 apart in blue; every other pair lies further apart.
Image FullPalette() {
  std::vector<Rgb> palette;
  for (int i = 0; i < 256; ++i) {
    palette.push_back(Rgb{static_cast<std::uint8_t>(i % 16 * 16), static_cast<std::uint8_t>(i / 16 * 16), 100});
  }
  palette[8] = Rgb{static_cast<std::uint8_t>(palette[7].red + 1), palette[7].green, 100};
  palette[41] = Rgb{palette[40].red, palette[40].green, 101};
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < 256; ++i) pixels.push_back(static_cast<std::uint8_t>(i));
  pixels.insert(pixels.end(), 16, 41);
  return Paletted(16, 17, palette, pixels);
}

TEST(FreeOneEntry, APictureOfAFullPaletteMergesItsTwoNearestColours) {
  const Image before = FullPalette();
  ASSERT_FALSE(HasSpareEntry(before));
  Image picture = before;
  const std::optional<MergedColors> merged = FreeOneEntry(picture);
  ASSERT_TRUE(merged);
  // Two pairs lie 1 apart: the first in index order goes, and of two entries used alike the lower stays.
  EXPECT_EQ(merged->kept, 7);
  EXPECT_EQ(merged->freed, 8);
  EXPECT_EQ(picture.palette[8], before.palette[7]);
  for (std::size_t at = 0; at < picture.pixels.size(); ++at) {
    EXPECT_EQ(picture.pixels[at], before.pixels[at] == 8 ? 7 : before.pixels[at]) << at;
  }
  EXPECT_TRUE(HasSpareEntry(picture));
  EXPECT_EQ(FreeOneEntry(picture), std::nullopt) << "an entry is spare now";

  // With 7 kept out, the other pair goes, and the more used of it stays.
  Image keeping = before;
  const std::optional<MergedColors> other = FreeOneEntry(keeping, 7);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->kept, 41);
  EXPECT_EQ(other->freed, 40);
}

TEST(HasSpareEntry, AnUnusedEntryARepeatedColourOrAShortPaletteIsSpare) {
  Image unused = FullPalette();
  unused.pixels[9] = 10;
  EXPECT_TRUE(HasSpareEntry(unused));
  Image repeated = FullPalette();
  repeated.palette[200] = repeated.palette[3];
  EXPECT_TRUE(HasSpareEntry(repeated));
  EXPECT_TRUE(HasSpareEntry(Paletted(1, 1, {kWhite}, {0})));
  EXPECT_FALSE(HasSpareEntry(TrueColor(1, 1, {kWhite})));
}

TEST(WriteTransparentPixels, WithNoSpareEntryTheTwoNearestOtherColoursMerge) {
  const Image before = FullPalette();
  // Entry 7 is transparent: its pixel stays opaque, and a pixel of the last row becomes transparent.
  PixelMask mask(before.pixels.size(), 0);
  mask[256] = 1;
  Image after = before;
  const std::optional<MergedColors> merged = WriteTransparentPixels(after, mask, 7);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->kept, 41);  // 7 is never merged: 40 goes into 41
  EXPECT_EQ(merged->freed, 40);
  EXPECT_EQ(after.pixels[7], 40);  // the opaque pixel of the transparent colour took the freed entry
  EXPECT_EQ(after.palette[40], before.palette[7]);
  EXPECT_EQ(after.pixels[40], 41);
  for (std::size_t at = 0; at < after.pixels.size(); ++at) EXPECT_EQ(after.pixels[at] == 7, at == 256) << at;
}

TEST(WriteTransparentPixels, RefusesWhatItCannotWrite) {
  Image picture = RingAroundIsland();
  EXPECT_EQ(ErrorNumberOf([&] { WriteTransparentPixels(picture, PixelMask(3, 0), 0); }), kErrInvalidCall);
  EXPECT_EQ(ErrorNumberOf([&] { WriteTransparentPixels(picture, PixelMask(121, 0), 256); }), kErrInvalidCall);
  Image trueColor = TrueColor(1, 1, {kWhite});
  EXPECT_EQ(ErrorNumberOf([&] { WriteTransparentPixels(trueColor, PixelMask(1, 1), 0); }), kErrInvalidCall);
}

TEST(PixelsSavedTransparent, ExactChoicesTakeThePixelsTheHandOverGivesTheIndex) {
  Image picture = RingAroundIsland();
  picture.palette[9] = kWhite;
  picture.pixels[0] = 9;  // the same white at a higher index: the hand-over gives it 0
  const PixelMask atZero = PixelsSavedTransparent(picture, 0, PixelPoint{10, 10}, SimilarColors{});
  EXPECT_EQ(Count(atZero), 105u);
  EXPECT_EQ(atZero[0], 1);
  // Index 9 is not the lowest of its colour: no pixel keeps it.
  EXPECT_EQ(Count(PixelsSavedTransparent(picture, 9, PixelPoint{0, 0}, SimilarColors{})), 0u);
  EXPECT_EQ(Count(PixelsSavedTransparent(picture, 999, PixelPoint{0, 0}, SimilarColors{})), 0u);
  // Other choices start from the pressed pixel.
  EXPECT_EQ(PixelsSavedTransparent(picture, 0, PixelPoint{10, 10}, SimilarColors{0, true}),
            TransparentPixels(picture, PixelPoint{10, 10}, SimilarColors{0, true}));
}

TEST(KeepOneEntryFree, MergesOnlyWhenEveryEntryHoldsAColourOfItsOwn) {
  ImagingComponent component;
  component.ImagePicture(FullPalette());
  const std::optional<MergedColors> merged = KeepOneEntryFree(component);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->freed, 8);
  EXPECT_TRUE(HasSpareEntry(component.Current()));
  EXPECT_EQ(KeepOneEntryFree(component), std::nullopt);

  component.ImagePicture(RingAroundIsland());
  EXPECT_EQ(KeepOneEntryFree(component), std::nullopt);
  EXPECT_EQ(component.Current().pixels, RingAroundIsland().pixels);
}

}  // namespace
}  // namespace vitrello::testing
