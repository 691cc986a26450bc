// SPDX-License-Identifier: GPL-3.0-or-later
// Smooth edges on small pictures: the background transparent, the picture away from it opaque, each
// edge pixel that blends the background with a nearby colour taken apart into that colour and its share,
// and what is no such blend left opaque; over any page the result looks like the picture's master.
#include "transparency/smooth_edges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kLogo{200, 40, 20};
constexpr Rgb kOutline{20, 60, 200};

// share * color + (1 - share) * background, rounded, as a flattened anti-aliased edge holds it.
Rgb Blend(Rgb color, double share, Rgb background) {
  auto mix = [share](int c, int b) { return static_cast<std::uint8_t>(std::lround(share * c + (1 - share) * b)); };
  return Rgb{mix(color.red, background.red), mix(color.green, background.green), mix(color.blue, background.blue)};
}

// A logo's master: its colour and coverage per pixel; white where it covers nothing.
struct Master {
  int width;
  int height;
  std::vector<Rgb> colors;
  std::vector<double> shares;

  Image Flattened() const {
    std::vector<Rgb> pixels;
    for (std::size_t i = 0; i < colors.size(); ++i) pixels.push_back(Blend(colors[i], shares[i], kWhite));
    return TrueColor(width, height, pixels);
  }
  PixelMask Background() const {
    PixelMask mask;
    for (double share : shares) mask.push_back(share == 0 ? 1 : 0);
    return mask;
  }
};

// Every row alike: the coverage of each column of an edge of kLogo, two pixels of background on the left.
Master Rows(const std::vector<double>& columns, int height = 5) {
  Master master{static_cast<int>(columns.size()), height, {}, {}};
  for (int y = 0; y < height; ++y) {
    for (double share : columns) {
      master.colors.push_back(kLogo);
      master.shares.push_back(share);
    }
  }
  return master;
}

struct Rgba {
  Rgb color;
  int alpha;
};

Rgba At(const AlphaPicture& out, int x, int y) {
  return Rgba{out.colors.PixelColor(x, y), out.alpha[static_cast<std::size_t>(y * out.colors.width + x)]};
}

// The result shown over a page of `page`, as a browser composites it, against the master shown there.
int LargestDifferenceOnPage(const AlphaPicture& out, const Master& master, Rgb page) {
  int largest = 0;
  for (int y = 0; y < master.height; ++y) {
    for (int x = 0; x < master.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * master.width + x);
      const Rgba shown = At(out, x, y);
      const Rgb ours = Blend(shown.color, shown.alpha / 255.0, page);
      const Rgb truth = Blend(master.colors[i], master.shares[i], page);
      largest = std::max({largest, std::abs(ours.red - truth.red), std::abs(ours.green - truth.green),
                          std::abs(ours.blue - truth.blue)});
    }
  }
  return largest;
}

TEST(SmoothEdges, EachKindOfPixelGetsItsColourAndAlpha) {
  // Background, a two-pixel edge, the logo, a one-pixel edge, background.
  const std::vector<double> columns{0, 0, 0.25, 0.75, 1, 1, 1, 1, 1, 1, 0.5, 0};
  const Master master = Rows(columns);
  const AlphaPicture out = SmoothEdges(master.Flattened(), master.Background(), kWhite);
  ASSERT_EQ(out.colors.width, 12);
  ASSERT_EQ(out.alpha.size(), 60u);
  for (int y = 0; y < master.height; ++y) {
    for (int x = 0; x < master.width; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      const Rgba pixel = At(out, x, y);
      const double share = columns[static_cast<std::size_t>(x)];
      if (share == 0) {
        EXPECT_EQ(pixel.alpha, 0);
      } else {
        EXPECT_EQ(pixel.color, kLogo);
        EXPECT_NEAR(pixel.alpha, 255 * share, 1.5);
        if (share == 1) {
          EXPECT_EQ(pixel.alpha, 255);
        }
      }
    }
  }
}

TEST(SmoothEdges, OverAnyPageTheEdgeLooksAsTheMasterDoes) {
  const Master master = Rows({0, 0, 0.1, 0.4, 0.9, 1, 1, 1, 1, 0.6, 0.2, 0, 0});
  const AlphaPicture out = SmoothEdges(master.Flattened(), master.Background(), kWhite);
  for (Rgb page : {Rgb{0, 0, 0}, kWhite, Rgb{192, 96, 64}, Rgb{0, 255, 0}}) {
    EXPECT_LE(LargestDifferenceOnPage(out, master, page), 2) << int{page.red} << "," << int{page.green};
  }
}

TEST(SmoothEdges, ColoursThatAreNoBlendOfTheBackgroundStayOpaque) {
  // A blue outline pixel beside the red logo, a light red one deep inside it, white inside it that is not
  // background (the connected choice keeps it), each on a row of its own.
  Master master = Rows({0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 7);
  auto set = [&](int x, int y, Rgb color) { master.colors[static_cast<std::size_t>(y * master.width + x)] = color; };
  set(2, 1, kOutline);
  const Rgb lightRed = Blend(kLogo, 0.5, kWhite);
  set(6, 3, lightRed);
  set(6, 5, kWhite);
  const AlphaPicture out = SmoothEdges(master.Flattened(), master.Background(), kWhite);
  EXPECT_EQ(At(out, 2, 1).color, kOutline);
  EXPECT_EQ(At(out, 2, 1).alpha, 255);
  EXPECT_EQ(At(out, 6, 3).color, lightRed);
  EXPECT_EQ(At(out, 6, 3).alpha, 255);
  EXPECT_EQ(At(out, 6, 5).color, kWhite);
  EXPECT_EQ(At(out, 6, 5).alpha, 255);
  for (int y = 0; y < master.height; ++y) {
    for (int x = 2; x <= 10; ++x) EXPECT_EQ(At(out, x, y).alpha, 255) << x << "," << y;
  }
}

TEST(SmoothEdges, ALineWithoutInsideTakesItsStrongestColour) {
  // A line of coverage 0.8 between edges of 0.4 on white: no pixel lies away from the edge, so the line's
  // own colour is the strongest there is; it stays opaque, and the edges take it with half its alpha.
  const Master master = Rows({0, 0, 0, 0.4, 0.8, 0.4, 0, 0, 0});
  const Rgb line = Blend(kLogo, 0.8, kWhite);
  const AlphaPicture out = SmoothEdges(master.Flattened(), master.Background(), kWhite);
  for (int y = 0; y < master.height; ++y) {
    EXPECT_EQ(At(out, 4, y).color, line);
    EXPECT_EQ(At(out, 4, y).alpha, 255);
    for (int x : {3, 5}) {
      EXPECT_EQ(At(out, x, y).color, line);
      EXPECT_NEAR(At(out, x, y).alpha, 255 * 0.5, 2);
    }
  }
}

TEST(SmoothEdges, APalettedPictureGivesWhatItsTrueColourDoes) {
  const Master master = Rows({0, 0.3, 0.7, 1, 1, 1, 1, 0.5, 0});
  const Image trueColor = master.Flattened();
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> indices;
  for (int y = 0; y < trueColor.height; ++y) {
    for (int x = 0; x < trueColor.width; ++x) {
      const Rgb color = trueColor.PixelColor(x, y);
      auto found = std::find(palette.begin(), palette.end(), color);
      if (found == palette.end()) found = palette.insert(palette.end(), color);
      indices.push_back(static_cast<std::uint8_t>(found - palette.begin()));
    }
  }
  const AlphaPicture fromPalette =
      SmoothEdges(Paletted(trueColor.width, trueColor.height, palette, indices), master.Background(), kWhite);
  const AlphaPicture fromTrueColor = SmoothEdges(trueColor, master.Background(), kWhite);
  EXPECT_EQ(fromPalette.colors.pixels, fromTrueColor.colors.pixels);
  EXPECT_EQ(fromPalette.alpha, fromTrueColor.alpha);
  EXPECT_TRUE(fromPalette.colors.palette.empty());
}

TEST(SmoothEdges, TheBackgroundIsWhatTheMaskSaysWhateverItsColour) {
  // The mask alone decides: a masked logo pixel goes, an unmasked white pixel at the edge of nothing stays.
  const Master master = Rows({0, 0, 1, 1, 1, 1, 0, 0});
  PixelMask mask = master.Background();
  mask[4] = 1;   // (4, 0), a logo pixel
  mask[8] = 0;   // (0, 1), white
  const AlphaPicture out = SmoothEdges(master.Flattened(), mask, kWhite);
  EXPECT_EQ(At(out, 4, 0).alpha, 0);
  EXPECT_EQ(At(out, 0, 1).alpha, 255);
  EXPECT_EQ(At(out, 0, 1).color, kWhite);
}

TEST(SmoothEdges, RaisesForAMaskOrPixelsOfAnotherSize) {
  const Master master = Rows({0, 1, 0});
  Image picture = master.Flattened();
  PixelMask shortMask(14, 0);
  EXPECT_EQ(ErrorNumberOf([&] { SmoothEdges(picture, shortMask, kWhite); }), 5);
  picture.pixels.pop_back();
  EXPECT_EQ(ErrorNumberOf([&] { SmoothEdges(picture, master.Background(), kWhite); }), 5);
  const Image pastPalette = Paletted(2, 1, {kWhite}, {0, 1});
  EXPECT_EQ(ErrorNumberOf([&] { SmoothEdges(pastPalette, PixelMask(2, 0), kWhite); }), 5);
  const AlphaPicture empty = SmoothEdges(Image{}, PixelMask{}, kWhite);
  EXPECT_TRUE(empty.alpha.empty());
}

}  // namespace
}  // namespace vitrello::testing
