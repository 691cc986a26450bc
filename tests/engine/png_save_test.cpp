// SPDX-License-Identifier: GPL-3.0-or-later
// The transparent save to a PNG path: the palette PNG is transparent exactly where the GIF of the same
// choices is, through a tRNS chunk for the transparent index alone; with smooth edges an RGBA PNG of the
// same background; both as Pillow and ImageMagick read them, written whole or not at all. A WebP path
// gets a lossless WebP of the PNG's pixels, as Pillow and dwebp read both.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "imagefiles/transparent_save.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "transparency/gif_source.h"

namespace vitrello::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kLogo{200, 40, 20};
constexpr Rgb kHalfLogo{228, 148, 138};  // kLogo half over white
constexpr int kWidth = 16;
constexpr int kHeight = 12;

bool InFrame(int x, int y) { return x >= 2 && x <= 13 && y >= 2 && y <= 9; }
bool OnFrameRing(int x, int y) { return InFrame(x, y) && (x == 2 || x == 13 || y == 2 || y == 9); }
bool InIsland(int x, int y) { return x >= 6 && x <= 9 && y >= 5 && y <= 6; }

// 16 x 12 with a 256-entry palette, as the working bitmap has one: white (0) around a logo of kLogo (1)
// whose outer ring is half over white (3) and which holds a white island; a near-white speck (2) in the
// background at (14, 1). The other entries, unused, lie far from these.
Image Logo() {
  std::vector<Rgb> palette{kWhite, kLogo, Rgb{250, 252, 251}, kHalfLogo};
  for (int i = 4; i < 256; ++i) palette.push_back(Rgb{static_cast<std::uint8_t>(i / 4), 0, static_cast<std::uint8_t>(i)});
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t index = 0;
      if (x == 14 && y == 1) index = 2;
      if (InFrame(x, y)) index = OnFrameRing(x, y) ? 3 : InIsland(x, y) ? 0 : 1;
      pixels.push_back(index);
    }
  }
  return Paletted(kWidth, kHeight, palette, pixels);
}

// The colour type byte of a PNG's IHDR: 3 palette, 6 RGBA.
int ColorType(const std::string& path) { return ReadBytes(path).at(25); }

// Red, green, blue and alpha per pixel as ImageMagick reads the file.
std::vector<std::array<int, 4>> ImageMagickRgba(const std::string& path) {
  const std::string out = RunOrFail(std::string(kImageMagick) + " " + Quote(path) + " -depth 8 rgba:-");
  std::vector<std::array<int, 4>> pixels;
  for (std::size_t at = 0; at + 4 <= out.size(); at += 4) {
    pixels.push_back({static_cast<std::uint8_t>(out[at]), static_cast<std::uint8_t>(out[at + 1]),
                      static_cast<std::uint8_t>(out[at + 2]), static_cast<std::uint8_t>(out[at + 3])});
  }
  return pixels;
}

class PngSave : public ::testing::Test {
 protected:
  // Saves Logo() (or `picture`) to `name` with the background at index 0 chosen or not.
  std::string Save(const std::string& name, const SimilarBackground& similar, PngEdges edges = PngEdges::kOneIndex,
                   bool chosen = true, const Image& picture = Logo()) {
    ImagingComponent component;
    component.ImagePicture(picture);
    std::uint8_t sourcePacked = 0x91;
    const std::string path = dir.File(name);
    SaveWithTransparency(component, path, GifPatchInput{kWidth, kHeight, 0, 0, chosen}, sourcePacked,
                         ExistingTarget::kReplace, similar, edges);
    if (!IsGifPath(path)) {
      EXPECT_EQ(sourcePacked, 0x91) << "only a GIF's patch changes it";
    }
    return path;
  }
  // Pillow's and ImageMagick's readings of a PNG agree, pixel for pixel.
  static void ExpectToolsAgree(const std::string& png, const RgbaImage& pillow) {
    const std::vector<std::array<int, 4>> magick = ImageMagickRgba(png);
    ASSERT_EQ(magick.size(), pillow.pixels.size());
    for (std::size_t i = 0; i < magick.size(); ++i) {
      // ImageMagick gives a fully transparent pixel the palette's colour too; only its alpha counts.
      if (pillow.pixels[i][3] == 0) {
        EXPECT_EQ(magick[i][3], 0) << i;
      } else {
        EXPECT_EQ(magick[i], pillow.pixels[i]) << i;
      }
    }
  }

  TempDir dir;
};

struct ChoiceCase {
  const char* name;
  SimilarBackground similar;
};

const ChoiceCase kChoiceCases[] = {
    {"exact", SimilarBackground{SimilarColors{}, PixelPoint{0, 0}}},
    {"tolerance", SimilarBackground{SimilarColors{2, false}, PixelPoint{0, 0}}},
    {"connected", SimilarBackground{SimilarColors{2, true}, PixelPoint{0, 0}}},
    {"connected-from-the-edge", SimilarBackground{SimilarColors{0, true}, std::nullopt}},
};

TEST_F(PngSave, APalettePngIsTransparentWhereTheGifOfTheSameChoicesIs) {
  for (const ChoiceCase& c : kChoiceCases) {
    SCOPED_TRACE(c.name);
    const std::string png = Save(std::string(c.name) + ".png", c.similar);
    const RgbaImage gif = DecodeWithPillow(Save(std::string(c.name) + ".gif", c.similar));
    const RgbaImage pillow = DecodeWithPillow(png);
    EXPECT_EQ(ColorType(png), 3);
    EXPECT_EQ(pillow.transparentIndex, 0);
    ASSERT_EQ(pillow.width, kWidth);
    EXPECT_EQ(pillow.pixels, gif.pixels);
    ExpectToolsAgree(png, pillow);
    // What each choice makes of the island and the speck.
    const bool connected = c.similar.choices.connected;
    EXPECT_EQ(pillow.At(7, 5)[3], connected ? 255 : 0);
    EXPECT_EQ(pillow.At(14, 1)[3], c.similar.choices.IsExact() || c.similar.choices.tolerancePercent == 0 ? 255 : 0);
    EXPECT_EQ(pillow.At(0, 0)[3], 0);
    EXPECT_EQ(pillow.At(4, 4), (std::array<int, 4>{kLogo.red, kLogo.green, kLogo.blue, 255}));
  }
}

TEST_F(PngSave, SmoothEdgesWriteAnRgbaPngOfTheSameBackgroundWithItsEdgeTakenApart) {
  const SimilarBackground connected{SimilarColors{2, true}, PixelPoint{0, 0}};
  const std::string png = Save("smooth.png", connected, PngEdges::kSmooth);
  const RgbaImage gif = DecodeWithPillow(Save("hard.gif", connected));
  const RgbaImage pillow = DecodeWithPillow(png);
  EXPECT_EQ(ColorType(png), 6);
  ASSERT_EQ(pillow.width, kWidth);
  ExpectToolsAgree(png, pillow);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      const auto& pixel = pillow.At(x, y);
      EXPECT_EQ(pixel[3] == 0, gif.At(x, y)[3] == 0) << "transparent where the GIF is";
      if (OnFrameRing(x, y)) {
        EXPECT_EQ((std::array<int, 3>{pixel[0], pixel[1], pixel[2]}),
                  (std::array<int, 3>{kLogo.red, kLogo.green, kLogo.blue}));
        EXPECT_NEAR(pixel[3], 128, 1);
      } else if (InIsland(x, y)) {
        EXPECT_EQ(pixel, (std::array<int, 4>{255, 255, 255, 255}));
      } else if (InFrame(x, y)) {
        EXPECT_EQ(pixel, (std::array<int, 4>{kLogo.red, kLogo.green, kLogo.blue, 255}));
      }
    }
  }
}

TEST_F(PngSave, WithoutAChosenBackgroundEveryPixelIsOpaque) {
  const SimilarBackground connected{SimilarColors{2, true}, PixelPoint{0, 0}};
  const Image logo = Logo();
  for (PngEdges edges : {PngEdges::kOneIndex, PngEdges::kSmooth}) {
    const bool smooth = edges == PngEdges::kSmooth;
    SCOPED_TRACE(smooth ? "smooth" : "one index");
    const std::string png = Save(smooth ? "smooth.png" : "plain.png", connected, edges, false);
    EXPECT_EQ(ColorType(png), smooth ? 6 : 3);
    const RgbaImage pillow = DecodeWithPillow(png);
    EXPECT_EQ(pillow.transparentIndex, -1);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgb color = logo.PixelColor(x, y);
        ASSERT_EQ(pillow.At(x, y), (std::array<int, 4>{color.red, color.green, color.blue, 255})) << x << "," << y;
      }
    }
  }
}

TEST_F(PngSave, ExactChoicesMakeTheIndexAloneTransparentAndTheEndingMayBeInAnyCase) {
  // Entry 4 repeats white: with the exact choices its pixel stays opaque, as in the GIF.
  Image logo = Logo();
  logo.palette[4] = kWhite;
  logo.pixels[0] = 4;
  const std::string png = Save("upper.PNG", SimilarBackground{}, PngEdges::kOneIndex, true, logo);
  const RgbaImage pillow = DecodeWithPillow(png);
  EXPECT_EQ(ColorType(png), 3);
  EXPECT_EQ(pillow.transparentIndex, 0);
  EXPECT_EQ(pillow.At(0, 0), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(pillow.At(1, 0)[3], 0);
  EXPECT_EQ(pillow.At(7, 5)[3], 0);
  EXPECT_EQ(pillow.pixels, DecodeWithPillow(Save("same.gif", SimilarBackground{}, PngEdges::kOneIndex, true, logo)).pixels);
}

TEST_F(PngSave, AWebpHasThePixelsOfThePngOfTheSameChoices) {
  for (const ChoiceCase& c : kChoiceCases) {
    for (PngEdges edges : {PngEdges::kOneIndex, PngEdges::kSmooth}) {
      for (bool chosen : {true, false}) {
        const std::string name = std::string(c.name) + (edges == PngEdges::kSmooth ? "-smooth" : "") +
                                 (chosen ? "" : "-unchosen");
        SCOPED_TRACE(name);
        const RgbaImage png = DecodeWithPillow(Save(name + ".png", c.similar, edges, chosen));
        const std::string webp = Save(name + ".WebP", c.similar, edges, chosen);
        const Bytes file = ReadBytes(webp);
        ASSERT_GT(file.size(), 16u);
        EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 16), "VP8L") << "lossless";
        // Every pixel alike, the colours under the transparent ones too.
        const RgbaImage pillow = DecodeWithPillow(webp);
        EXPECT_EQ(pillow.pixels, png.pixels);
        EXPECT_EQ(DecodeWithDwebp(webp).pixels, png.pixels);
        EXPECT_EQ(pillow.At(0, 0)[3], chosen ? 0 : 255);
      }
    }
  }
}

TEST_F(PngSave, AnExistingFileIsKeptWhenAskedAndASmoothEdgeGifIsTheGifAsBefore) {
  const Bytes old{'o', 'l', 'd'};
  for (const std::string& target : {dir.File("kept.png"), dir.File("kept.webp")}) {
    for (PngEdges edges : {PngEdges::kOneIndex, PngEdges::kSmooth}) {
      WriteBytes(target, old);
      ImagingComponent component;
      component.ImagePicture(Logo());
      std::uint8_t sourcePacked = 0;
      EXPECT_EQ(ErrorNumberOf([&] {
                  SaveWithTransparency(component, target, GifPatchInput{kWidth, kHeight, 0, 0, true}, sourcePacked,
                                       ExistingTarget::kKeep, SimilarBackground{}, edges);
                }),
                58);
      EXPECT_EQ(ReadBytes(target), old);
    }
  }
  const SimilarBackground connected{SimilarColors{2, true}, PixelPoint{0, 0}};
  EXPECT_EQ(ReadBytes(Save("smooth.gif", connected, PngEdges::kSmooth)), ReadBytes(Save("hard.gif", connected)));
}

TEST(ImagingComponentPng, TransparencyIsRefusedWhereItCannotBeWritten) {
  TempDir dir;
  ImagingComponent component;
  component.ImagePicture(Logo());
  EXPECT_EQ(ErrorNumberOf([&] {
              component.SaveImage(dir.File("out.gif"), ExistingTarget::kReplace, PngTransparency{0, {}});
            }),
            5);
  EXPECT_EQ(ErrorNumberOf([&] {
              component.SaveImage(dir.File("short.png"), ExistingTarget::kReplace,
                                  PngTransparency{std::nullopt, Bytes(kWidth * kHeight - 1, 255)});
            }),
            5);
  component.ImagePicture(Paletted(2, 1, {kWhite, kLogo}, {0, 1}));
  EXPECT_EQ(ErrorNumberOf([&] {
              component.SaveImage(dir.File("past.png"), ExistingTarget::kReplace, PngTransparency{2, {}});
            }),
            5);
  EXPECT_EQ(ErrorNumberOf([&] {
              component.SaveImage(dir.File("past.webp"), ExistingTarget::kReplace, PngTransparency{2, {}});
            }),
            5);
  component.ImagePicture(TrueColor(2, 1, {kWhite, kLogo}));
  for (const char* name : {"rgb.png", "rgb.webp"}) {
    EXPECT_EQ(ErrorNumberOf([&] {
                component.SaveImage(dir.File(name), ExistingTarget::kReplace, PngTransparency{0, {}});
              }),
              5);
    EXPECT_FALSE(std::filesystem::exists(dir.File(name)));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.gif")));
  // A true-colour image with an alpha plane is an RGBA PNG of its own colours.
  component.SaveImage(dir.File("alpha.png"), ExistingTarget::kReplace, PngTransparency{std::nullopt, {0, 200}});
  const RgbaImage pillow = DecodeWithPillow(dir.File("alpha.png"));
  ASSERT_EQ(pillow.width, 2);
  EXPECT_EQ(pillow.At(0, 0)[3], 0);
  EXPECT_EQ(pillow.At(1, 0), (std::array<int, 4>{kLogo.red, kLogo.green, kLogo.blue, 200}));
}

}  // namespace
}  // namespace vitrello::testing
