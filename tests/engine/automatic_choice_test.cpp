// SPDX-License-Identifier: GPL-3.0-or-later
// The Similar Colors choices found from the picture: the tolerance on flat pictures, on JPEG noise around
// logos drawn by ImageMagick and encoded by cjpeg (counted against the lossless layer's alpha), the white
// inside a logo, the inside of an "o", and the border's colour of a logo and of a photograph-like picture.
#include "transparency/automatic_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/batch_job.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// A true-colour picture of `background` with a block of `block` from (x0, y0) to (x1, y1) inclusive.
Image Block(int width, int height, Rgb background, Rgb block, int x0, int y0, int x1, int y1) {
  std::vector<Rgb> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(x >= x0 && x <= x1 && y >= y0 && y <= y1 ? block : background);
  }
  return TrueColor(width, height, pixels);
}

struct ToleranceCase {
  const char* what;
  Image picture;
  Rgb background;
  double tolerance;
};

// A third of the way to the logo's nearest colour, in tenths rounded down: black on white is 100 % away
// (33.3 %), kLogoRed 71.70 % (23.9 %).
TEST(AutomaticTolerance, IsAThirdOfTheWayToTheLogosNearestColour) {
  // Noise of one step around white beside a black block: the noise is background, the block the logo.
  Image noisy = Block(40, 30, kWhite, kBlack, 10, 10, 29, 19);
  for (std::size_t at = 0; at < 1200; at += 7) {
    if (noisy.pixels[3 * at] == 255) noisy.pixels[3 * at + at % 3] = 250;
  }
  // A red block and a black one of half its size: red, the nearer, covers more than a tenth of the logo.
  Image twoColours = Block(40, 30, kWhite, kLogoRed, 4, 4, 19, 19);
  for (int y = 4; y < 12; ++y) {
    for (int x = 24; x < 36; ++x) {
      for (int c = 0; c < 3; ++c) twoColours.pixels[3 * (y * 40 + x) + c] = 0;
    }
  }
  const ToleranceCase cases[] = {
      {"one colour", Block(8, 8, kWhite, kWhite, 0, 0, 0, 0), kWhite, 0},
      {"black on white", Block(40, 30, kWhite, kBlack, 10, 10, 29, 19), kWhite, 33.3},
      {"white on black", Block(40, 30, kBlack, kWhite, 10, 10, 29, 19), kBlack, 33.3},
      {"red on white", Block(40, 30, kWhite, kLogoRed, 10, 10, 29, 19), kWhite, 23.9},
      {"noise around white", noisy, kWhite, 33.3},
      {"red and black", twoColours, kWhite, 23.9},
      {"paletted", Paletted(4, 2, {kWhite, kLogoRed}, {0, 0, 0, 0, 0, 1, 1, 0}), kWhite, 23.9},
      {"empty", Image{}, kWhite, 0},
  };
  for (const ToleranceCase& c : cases) EXPECT_EQ(AutomaticTolerance(c.picture, c.background), c.tolerance) << c.what;
}

// What a mask makes of a logo whose lossless layer is known: the share of the layer's background (alpha
// 0) it takes, and the logo pixels (alpha 128 or more) it takes too.
struct Shares {
  double background = 0;
  int logoLost = 0;
};

Shares SharesOf(const PixelMask& mask, const RgbaImage& layer) {
  int background = 0;
  int taken = 0;
  Shares shares;
  for (int y = 0; y < layer.height; ++y) {
    for (int x = 0; x < layer.width; ++x) {
      const bool transparent = mask[static_cast<std::size_t>(y * layer.width + x)] != 0;
      const int alpha = layer.At(x, y)[3];
      if (alpha == 0) {
        ++background;
        taken += transparent ? 1 : 0;
      } else if (alpha >= 128 && transparent) {
        ++shares.logoLost;
      }
    }
  }
  shares.background = 100.0 * taken / background;
  return shares;
}

class AutomaticChoicesTest : public ::testing::Test {
 protected:
  // Draws `draw` (ImageMagick's drawing options) on a transparent 480 x 320 layer, flattens it on
  // `background` and encodes it with cjpeg at `quality` (or, at 0, as a lossless PNG); returns the
  // picture as the window shows it, in 256 colours.
  Image Logo(const std::string& draw, const std::string& background, int quality) {
    RunOrFail(std::string(kImageMagick) + " -size 480x320 xc:none " + draw + " PNG32:" + Quote(layerPath));
    layer = DecodeWithPillow(layerPath);
    const std::string flat = dir.File(quality > 0 ? "flat.ppm" : "flat.png");
    RunOrFail(std::string(kImageMagick) + " " + Quote(layerPath) + " -background '" + background + "' -flatten " +
              Quote(flat));
    std::string file = flat;
    if (quality > 0) {
      file = dir.File("logo.jpg");
      RunOrFail("cjpeg -quality " + std::to_string(quality) + " " + Quote(flat) + " >" + Quote(file));
    }
    ImagingComponent component;
    return batch::OpenPicture(component, file).shown;
  }
  // The automatic choices for the background at (0, 0), and what they make transparent.
  Shares Automatic(const Image& picture) {
    chosen = AutomaticChoices(picture, PixelPoint{0, 0});
    return SharesOf(TransparentPixels(picture, PixelPoint{0, 0}, chosen), layer);
  }

  TempDir dir;
  std::string layerPath = dir.File("layer.png");
  RgbaImage layer;
  SimilarColors chosen;
};

// A rounded square and a disc, for a light background and for a coloured or dark one.
const std::string kTwoShapes =
    "-fill '#1f4e9c' -draw 'roundrectangle 40,60 200,260 24,24' -fill '#f28c28' -draw 'circle 330,150 330,60'";
const std::string kTwoBrightShapes =
    "-fill '#ffd23f' -draw 'roundrectangle 40,60 200,260 24,24' -fill '#ee4266' -draw 'circle 330,150 330,60'";

TEST_F(AutomaticChoicesTest, JpegNoiseAroundALogoGoesAndTheLogoStays) {
  struct Case {
    std::string background;
    const std::string& shapes;
    int quality;
  };
  for (const Case& c : {Case{"white", kTwoShapes, 75}, Case{"white", kTwoShapes, 95}, Case{"#e0e0e0", kTwoShapes, 85},
                        Case{"#2a6f97", kTwoBrightShapes, 75}, Case{"#1e1e28", kTwoBrightShapes, 85},
                        Case{"white", kTwoShapes, 0}}) {
    const Image picture = Logo(c.shapes, c.background, c.quality);
    const Shares exact = SharesOf(TransparentPixels(picture, PixelPoint{0, 0}, SimilarColors{}), layer);
    const Shares shares = Automatic(picture);
    const std::string what = c.background + " at quality " + std::to_string(c.quality);
    if (c.quality == 75) {
      EXPECT_LT(exact.background, 99) << what << ": the noise is there";
    }
    EXPECT_GE(shares.background, 99.5) << what << ", tolerance " << chosen.tolerancePercent;
    EXPECT_EQ(shares.logoLost, 0) << what << ", tolerance " << chosen.tolerancePercent;
    EXPECT_FALSE(chosen.connected) << what;
  }
}

// White letters and a bar on a red disc, on white, stay: only the background around the pressed point
// goes. The insides of an "o", of a "g" and of a drawn ring are background: they go with the rest.
TEST_F(AutomaticChoicesTest, TheWhiteInsideALogoStaysAndTheInsideOfAnOGoes) {
  struct Case {
    const char* what;
    std::string draw;
    bool connected;
    std::size_t inside;  // a pixel of the background's colour inside the logo, and what becomes of it
  };
  const Case cases[] = {
      {"white inside", "-fill '#cc2222' -draw 'circle 240,160 240,30' -fill white -font DejaVu-Sans-Bold "
                       "-pointsize 84 -annotate +150+190 AB -draw 'rectangle 200,215 280,235'",
       true, 225 * 480 + 240},
      {"the inside of an o", "-fill '#333333' -font DejaVu-Sans -pointsize 96 -annotate +30+200 'ogo' "
                             "-fill none -stroke '#1b998b' -strokewidth 2 -draw 'circle 380,160 380,80'",
       false, 160 * 480 + 380},
  };
  for (const Case& c : cases) {
    for (int quality : {85, 0}) {
      const Image picture = Logo(c.draw, "white", quality);
      const Shares shares = Automatic(picture);
      EXPECT_EQ(chosen.connected, c.connected) << c.what << " " << quality;
      EXPECT_GE(shares.background, 99.5) << c.what << " " << quality;
      EXPECT_EQ(shares.logoLost, 0) << c.what << " " << quality;
      const PixelMask mask = TransparentPixels(picture, PixelPoint{0, 0}, chosen);
      EXPECT_EQ(mask[c.inside], c.connected ? 0 : 1) << c.what << " " << quality;
    }
  }
}

// A piece of the background's colour that touches the border, beyond a band across the picture, is
// background whatever its wall; one deep inside a thick frame is part of the logo; a hole in a thin
// ring is not.
TEST(OnlyConnectedBackground, TellsPiecesOfTheLogoFromHoles) {
  struct Case {
    const char* what;
    Image picture;
    bool connected;
  };
  Image band = Block(40, 40, kWhite, kLogoRed, 0, 10, 39, 29);
  Image thick = Block(60, 60, kWhite, kLogoRed, 5, 5, 54, 54);
  Image thin = Block(60, 60, kWhite, kLogoRed, 5, 5, 54, 54);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) {
      const std::size_t at = 3 * static_cast<std::size_t>(y * 60 + x);
      if (x >= 26 && x <= 33 && y >= 26 && y <= 33) thick.pixels[at] = thick.pixels[at + 1] = thick.pixels[at + 2] = 255;
      if (x >= 8 && x <= 51 && y >= 8 && y <= 51) thin.pixels[at] = thin.pixels[at + 1] = thin.pixels[at + 2] = 255;
    }
  }
  const Case cases[] = {
      {"a band across the picture", band, false},
      {"an island deep in a thick frame", thick, true},
      {"a hole in a thin ring", thin, false},
      {"no enclosed piece", Block(40, 40, kWhite, kLogoRed, 10, 10, 29, 29), false},
  };
  for (const Case& c : cases) {
    const SimilarColors similar{AutomaticTolerance(c.picture, kWhite), false};
    const PixelMask all = TransparentPixels(c.picture, PixelPoint{0, 0}, similar);
    const PixelMask connected = TransparentPixels(c.picture, PixelPoint{0, 0}, SimilarColors{similar.tolerancePercent, true});
    EXPECT_EQ(OnlyConnectedBackground(c.picture, all, connected), c.connected) << c.what;
    EXPECT_EQ(AutomaticChoices(c.picture, PixelPoint{0, 0}).connected, c.connected) << c.what;
  }
  EXPECT_EQ(AutomaticChoices(band, PixelPoint{40, 0}).tolerancePercent, 0) << "outside the picture";
}

TEST(MostCommonBorderColor, IsTheColourOfMostBorderPixels) {
  // White all round but for a red run along the top.
  Image logo = Block(20, 10, kWhite, kLogoRed, 0, 0, 11, 0);
  BorderColor found = MostCommonBorderColor(logo);
  EXPECT_EQ(found.color, kWhite);
  EXPECT_EQ(found.border, 2u * 20 + 2 * 10 - 4);
  EXPECT_EQ(found.covered, found.border - 12);
  // One row: every pixel is on the border; a tie goes to the lowest palette index of the colour.
  const Image row = Paletted(4, 1, {kLogoRed, kWhite, kLogoRed}, {1, 2, 1, 0});
  found = MostCommonBorderColor(row);
  EXPECT_EQ(found.border, 4u);
  EXPECT_EQ(found.color, kLogoRed);
  EXPECT_EQ(found.covered, 2u);
  EXPECT_EQ(MostCommonBorderColor(Image{}).border, 0u);
  // 250, 250, 250 lies 1.96 % from white.
  EXPECT_EQ(BorderPixelsWithin(logo, Rgb{250, 250, 250}, 2), 2u * 20 + 2 * 10 - 4 - 12);
  EXPECT_EQ(BorderPixelsWithin(logo, Rgb{250, 250, 250}, 1.9), 0u);
}

// A photograph-like picture (ImageMagick's plasma, softened, as a JPEG): no colour covers half of its
// border, even counting its noise with the automatic tolerance; a logo's background covers all of it.
TEST_F(AutomaticChoicesTest, APhotographsBorderHasNoColourOfHalfOfIt) {
  const std::string photo = dir.File("photo.jpg");
  RunOrFail(std::string(kImageMagick) + " -seed 7 -size 480x320 plasma:fractal -blur 0x1 -quality 90 " + Quote(photo));
  ImagingComponent component;
  const Image picture = batch::OpenPicture(component, photo).shown;
  const BorderColor found = MostCommonBorderColor(picture);
  EXPECT_LT(2 * BorderPixelsWithin(picture, found.color, AutomaticTolerance(picture, found.color)), found.border);

  const Image logo = Logo(kTwoShapes, "white", 75);
  const BorderColor white = MostCommonBorderColor(logo);
  EXPECT_EQ(BorderPixelsWithin(logo, white.color, AutomaticTolerance(logo, white.color)), white.border);
}

}  // namespace
}  // namespace vitrello::testing
