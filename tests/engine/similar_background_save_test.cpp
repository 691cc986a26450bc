// SPDX-License-Identifier: GPL-3.0-or-later
// The transparent save with the Similar Colors choices: the saved GIF, as Pillow decodes it, is
// transparent exactly where the choices say, and keeps every other pixel's colour.
#include "imagefiles/transparent_save.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

constexpr Rgb kWhite{255, 255, 255};

// 12 x 8, a full 256-entry palette as the working bitmap has it: white (0) around a red frame (1) that
// holds a white island, a near-white speck (2) in the background at (10, 1); the other entries, unused,
// lie at least sqrt 2 apart.
Image FramedIsland() {
  std::vector<Rgb> palette{kWhite, kRed, Rgb{250, 252, 251}};
  for (int i = 3; i < 256; ++i) {
    palette.push_back(Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                          static_cast<std::uint8_t>(7 * i % 256)});
  }
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool frame = x >= 2 && x <= 8 && y >= 2 && y <= 6;
      const bool island = x >= 4 && x <= 6 && y >= 3 && y <= 5;
      pixels.push_back(x == 10 && y == 1 ? 2 : frame && !island ? 1 : 0);
    }
  }
  return Paletted(12, 8, palette, pixels);
}

bool InFrame(int x, int y) { return x >= 2 && x <= 8 && y >= 2 && y <= 6; }

class SimilarBackgroundSave : public ::testing::Test {
 protected:
  std::string Save(const std::string& name, const SimilarBackground& similar,
                   std::optional<MergedColors>* merged = nullptr, const Image& picture = FramedIsland()) {
    ImagingComponent component;
    component.ImagePicture(picture);
    std::uint8_t sourcePacked = 0;
    const std::string path = dir.File(name);
    std::optional<MergedColors> result = SaveWithTransparency(
        component, path, GifPatchInput{12, 8, 0, 0, true}, sourcePacked, ExistingTarget::kReplace, similar);
    if (merged) *merged = result;
    return path;
  }
  TempDir dir;
};

TEST_F(SimilarBackgroundSave, OnlyTheConnectedBackgroundWithItsSpeckIsTransparent) {
  const RgbaImage saved =
      DecodeWithPillow(Save("out.gif", SimilarBackground{SimilarColors{2, true}, PixelPoint{0, 0}}));
  ASSERT_EQ(saved.width, 12);
  EXPECT_EQ(saved.transparentIndex, 0);
  const Image source = FramedIsland();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 12; ++x) {
      const auto& pixel = saved.At(x, y);
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      if (!InFrame(x, y)) {
        EXPECT_EQ(pixel[3], 0);
        continue;
      }
      EXPECT_EQ(pixel[3], 255);
      const Rgb color = source.PixelColor(x, y);
      EXPECT_EQ(pixel, (std::array<int, 4>{color.red, color.green, color.blue, 255}));
    }
  }
}

TEST_F(SimilarBackgroundSave, ExactChoicesWriteTheFileAsBefore) {
  ImagingComponent component;
  component.ImagePicture(FramedIsland());
  std::uint8_t sourcePacked = 0;
  SaveWithTransparency(component, dir.File("plain.gif"), GifPatchInput{12, 8, 0, 0, true}, sourcePacked);
  const std::string exact = Save("exact.gif", SimilarBackground{SimilarColors{}, PixelPoint{0, 0}});
  EXPECT_EQ(ReadBytes(exact), ReadBytes(dir.File("plain.gif")));
  // The island stays transparent with them, as it always was.
  EXPECT_EQ(DecodeWithPillow(exact).At(5, 4)[3], 0);
}

TEST_F(SimilarBackgroundSave, OtherFormatsAndAPictureWithoutAChosenBackgroundAreNotRewritten) {
  const SimilarBackground connected{SimilarColors{2, true}, PixelPoint{0, 0}};
  ImagingComponent component;
  component.ImagePicture(FramedIsland());
  std::uint8_t sourcePacked = 0;
  SaveWithTransparency(component, dir.File("out.bmp"), GifPatchInput{12, 8, 0, 0, true}, sourcePacked,
                       ExistingTarget::kReplace, connected);
  EXPECT_EQ(component.Current().pixels, FramedIsland().pixels);
  SaveWithTransparency(component, dir.File("none.gif"), GifPatchInput{12, 8, 0, 0, false}, sourcePacked,
                       ExistingTarget::kReplace, connected);
  EXPECT_EQ(component.Current().pixels, FramedIsland().pixels);
}

TEST_F(SimilarBackgroundSave, AFullPaletteGivesUpItsTwoNearestColoursAndSaysSo) {
  Image full = FramedIsland();
  // Every entry in use, each its own colour: the unused entries get a pixel each in an extra row band.
  full.height = 8 + 22;
  for (int i = 3; i < 256; ++i) full.pixels.push_back(static_cast<std::uint8_t>(i));
  full.pixels.resize(12 * 30, 1);
  full.palette[200] = Rgb{199, 56, 114};  // one apart from entry 199 (199, 56, 113): the nearest pair
  std::optional<MergedColors> merged;
  const RgbaImage saved =
      DecodeWithPillow(Save("full.gif", SimilarBackground{SimilarColors{0, true}, PixelPoint{0, 0}}, &merged, full));
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->kept, 199);
  EXPECT_EQ(merged->freed, 200);
  EXPECT_EQ(saved.At(5, 4), (std::array<int, 4>{255, 255, 255, 255})) << "the island stays white";
  EXPECT_EQ(saved.At(0, 0)[3], 0);
  // The pixel of entry 200 shows entry 199's colour.
  const int at200 = 12 * 8 + (200 - 3);
  EXPECT_EQ(saved.At(at200 % 12, at200 / 12), (std::array<int, 4>{199, 56, 113, 255}));
}

}  // namespace
}  // namespace vitrello::testing
