// SPDX-License-Identifier: GPL-3.0-or-later
// The background pick and the background buttons' palette changes, and the colour table held in a
// picture against the working bitmap's file.
#include "palette/background_choice.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "base/runtime_error.h"
#include "codecs/bmp_codec.h"
#include "tests/support/test_files.h"

namespace vitrello::testing {
namespace {

constexpr std::int32_t kColorA = 10 + 256 * 20 + 65536 * 30;    // at index 3 and again at 40
constexpr std::int32_t kColorB = 200 + 256 * 100 + 65536 * 50;  // at index 4 and again at 41
constexpr std::int32_t kPink = 8421631;                         // at 7 and again at 12
constexpr std::int32_t kLightGrey = 12632256;                   // at 2

// A 2 x 1 picture whose palette entry i is (i, 0, 201) except the four colours above.
Image TestPicture() {
  Image image;
  image.width = 2;
  image.height = 1;
  for (int i = 0; i < 256; ++i) image.palette.push_back(Rgb{static_cast<std::uint8_t>(i), 0, 201});
  image.palette[2] = Rgb{192, 192, 192};
  image.palette[3] = image.palette[40] = Rgb{10, 20, 30};
  image.palette[4] = image.palette[41] = Rgb{200, 100, 50};
  image.palette[7] = image.palette[12] = Rgb{255, 128, 128};
  image.pixels = {3, 4};
  return image;
}

class BackgroundChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadPaletteTable(table, TestPicture()); }
  std::array<std::int32_t, 4> Entry(int index) const {
    return {table(PaletteTable::kRed, index), table(PaletteTable::kGreen, index), table(PaletteTable::kBlue, index),
            table(PaletteTable::kPacked, index)};
  }
  PaletteTable table;
};

TEST_F(BackgroundChoiceTest, APressFindsTheLowestIndexOfEachColour) {
  struct Case {
    std::int32_t color0, color1;
    std::optional<int> index0, index1;
    bool twoColors;
  };
  const Case cases[] = {
      {kPink, kPink, 7, std::nullopt, false},                   // one colour: colour 1 is not looked up
      {kColorA, kColorB, 3, 4, true},                           // two colours, both found
      {kColorA, kPointOutsidePicture, 3, std::nullopt, true},   // the rightmost column
      {0x123456, 0x123456, std::nullopt, std::nullopt, false},  // a colour without an entry
  };
  for (const Case& c : cases) {
    BackgroundPick pick = PickBackground(table, c.color0, c.color1);
    EXPECT_EQ(pick.index0, c.index0) << c.color0;
    EXPECT_EQ(pick.index1, c.index1) << c.color1;
    EXPECT_EQ(IsTwoColorBackground(pick.color0, pick.color1), c.twoColors);
  }
}

// Colour 1 beside the pressed pixel: to its right, on the last column to its left, and in a picture one
// pixel wide the pressed colour itself.
TEST(NeighbourColor, IsTheRightPixelElseTheLeftOneElseThePressedOne) {
  constexpr std::int32_t kOut = kPointOutsidePicture;
  struct Case {
    std::int32_t color0, right, left, expected;
  };
  const Case cases[] = {
      {kColorA, kColorB, kPink, kColorB},   // inside: the pixel to the right
      {kColorA, kOut, kPink, kPink},        // the last column: the pixel to the left
      {kColorA, kOut, kOut, kColorA},       // one pixel wide: no neighbour, one colour
      {kOut, kOut, kColorA, kOut},          // a point outside the picture stays outside
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NeighbourColor(c.color0, c.right, c.left), c.expected) << c.color0 << " " << c.right << " " << c.left;
  }
}

TEST_F(BackgroundChoiceTest, EveryEntryOfThePressedColoursTakesTheButtonsChange) {
  using Entry4 = std::array<std::int32_t, 4>;
  const Entry4 white{255, 255, 255, 16777215};
  const Entry4 grey{192, 192, 192, 12632256};
  const Entry4 black{0, 0, 0, 0};
  const Entry4 colorB{200, 100, 50, kColorB};
  struct Case {
    const char* name;
    int button;
    std::int32_t color0, color1;
    std::vector<std::pair<int, Entry4>> changed;  // every other entry keeps its values
  };
  const Case cases[] = {
      {"white, two colours", kWhiteButton, kColorA, kColorB, {{3, white}, {4, white}, {40, white}, {41, white}}},
      {"grey, two colours", kGreyButton, kColorA, kColorB, {{3, grey}, {4, grey}, {40, grey}, {41, grey}}},
      {"black, two colours", kBlackButton, kColorA, kColorB, {{3, black}, {4, black}, {40, black}, {41, black}}},
      {"black, one colour", kBlackButton, kPink, kPink, {{7, black}, {12, black}}},
      {"black, colour 1 outside the picture", kBlackButton, kColorA, kPointOutsidePicture,
       {{3, black}, {40, black}}},
      {"the neighbour colour", kNeighbourButton, kColorA, kColorB, {{3, colorB}, {40, colorB}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadPaletteTable(table, TestPicture());
    const PaletteTable before = table;
    ApplyBackgroundButton(table, c.button, PickBackground(table, c.color0, c.color1));
    for (int i = 0; i < PaletteTable::kEntries; ++i) {
      Entry4 expected{before(PaletteTable::kRed, i), before(PaletteTable::kGreen, i), before(PaletteTable::kBlue, i),
                      before(PaletteTable::kPacked, i)};
      for (const auto& [index, entry] : c.changed) {
        if (index == i) expected = entry;
      }
      EXPECT_EQ(Entry(i), expected) << "entry " << i;
    }
  }
}

TEST_F(BackgroundChoiceTest, AnyEntryOfAColourStandsForEveryEntryOfIt) {
  PaletteTable byEntries = table;
  FlattenEntries(byEntries, FlatColorOf(kWhiteButton), 40, 4);
  TakeNeighbourColor(byEntries, 12, SplitPackedColor(kLightGrey), kLightGrey);
  ApplyBackgroundButton(table, kWhiteButton, PickBackground(table, kColorA, kColorB));
  ApplyBackgroundButton(table, kNeighbourButton, PickBackground(table, kPink, kLightGrey));
  for (int i = 0; i < PaletteTable::kEntries; ++i) {
    for (int row = 0; row < 4; ++row) ASSERT_EQ(byEntries(row, i), table(row, i)) << row << "," << i;
  }
}

TEST_F(BackgroundChoiceTest, TheNeighbourButtonWithoutColourOneRaisesAndChangesNothing) {
  PaletteTable before = table;
  EXPECT_EQ(ErrorNumberOf([&] {
              ApplyBackgroundButton(table, kNeighbourButton, PickBackground(table, kColorA, kPointOutsidePicture));
            }),
            kErrTypeMismatch);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(table(PaletteTable::kPacked, i), before(PaletteTable::kPacked, i));
}

TEST_F(BackgroundChoiceTest, TheGreyLookupCallsBackAfterEachIndexThatDoesNotMatch) {
  int misses = 0;
  EXPECT_EQ(FindPaletteIndex(table, kLightGrey, [&] { ++misses; }), 2);
  EXPECT_EQ(misses, 2);
  misses = 0;
  EXPECT_EQ(FindPaletteIndex(table, 0x654321, [&] { ++misses; }), std::nullopt);
  EXPECT_EQ(misses, 256);
  // The table is read afresh at each index: a change made during a callback counts.
  misses = 0;
  EXPECT_EQ(FindPaletteIndex(table, kLightGrey, [&] { table(PaletteTable::kPacked, 1) = kLightGrey; }), 1);
}

TEST_F(BackgroundChoiceTest, ThePicturesColourTableMatchesTheWorkingBitmapFile) {
  TempDir dir;
  std::string path = dir.File("TEMP.BMP");
  WriteBytes(path, EncodeBmp(TestPicture()));
  PaletteTable fromFile;
  LoadPaletteTable(fromFile, path);
  for (int row = 0; row < 4; ++row) {
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table(row, i), fromFile(row, i)) << row << "," << i;
  }

  ApplyBackgroundButton(table, kWhiteButton, PickBackground(table, kColorA, kColorB));
  Image picture = TestPicture();
  StorePaletteTable(table, picture);
  StorePaletteTable(table, path);
  EXPECT_EQ(picture.palette, DecodeBmp(ReadBytes(path)).palette);
  EXPECT_EQ(picture.pixels, TestPicture().pixels);
}

TEST(BackgroundChoice, APictureWithoutA256EntryPaletteHasNoColourTable) {
  Image small;
  small.width = 1;
  small.height = 1;
  small.palette = {Rgb{1, 2, 3}};
  small.pixels = {0};
  PaletteTable table;
  EXPECT_EQ(ErrorNumberOf([&] { LoadPaletteTable(table, small); }), kErrInvalidPicture);
  EXPECT_EQ(ErrorNumberOf([&] { StorePaletteTable(table, small); }), kErrInvalidPicture);
}

}  // namespace
}  // namespace vitrello::testing
