// SPDX-License-Identifier: GPL-3.0-or-later
// The palette table and the working bitmap's colour table, byte for byte.
#include "palette/palette_table.h"

#include <gtest/gtest.h>

#include "base/byte_file.h"
#include "base/runtime_error.h"
#include "palette/working_bitmap.h"
#include "tests/support/test_files.h"

namespace vitrello::testing {
namespace {

// An 8-bit bitmap of 4 x 2 pixels as the imaging component writes it: headers, a 256-entry colour table
// whose entry i is (red i, green 255 - i, blue i / 2) with reserved byte 0x5A, and 8 pixel bytes.
std::vector<std::uint8_t> WorkingBitmapBytes() {
  // Pixels start at 1078 = 54 header bytes + 256 * 4 table bytes; rows of 4 one-byte pixels need
  // no padding, so 2 rows take 8 bytes.
  std::vector<std::uint8_t> bytes(1078 + 8, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLe32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
  PutLe32(bytes, 10, 1078);
  PutLe32(bytes, 14, 40);
  PutLe32(bytes, 18, 4);
  PutLe32(bytes, 22, 2);
  PutLe16(bytes, 26, 1);
  PutLe16(bytes, 28, 8);
  PutLe32(bytes, 46, 256);
  // Entries are stored blue, green, red, reserved: entry 200 is 100, 55, 200, 0x5A.
  for (int i = 0; i < 256; ++i) {
    bytes[54 + 4 * i] = static_cast<std::uint8_t>(i / 2);
    bytes[55 + 4 * i] = static_cast<std::uint8_t>(255 - i);
    bytes[56 + 4 * i] = static_cast<std::uint8_t>(i);
    bytes[57 + 4 * i] = 0x5A;
  }
  for (int i = 0; i < 8; ++i) bytes[1078 + i] = static_cast<std::uint8_t>(0xE0 + i);
  return bytes;
}

class PaletteTableTest : public ::testing::Test {
 protected:
  // Each test gets its own fixture object and so a freshly written bitmap, which lets the store
  // tests change the file.
  void SetUp() override { WriteBytes(path, WorkingBitmapBytes()); }
  TempDir dir;
  // Initialized from dir, so it must stay declared after it.
  std::string path = dir.File("TEMP.BMP");
  PaletteTable table;
};

TEST_F(PaletteTableTest, LoadsEveryEntryAndIgnoresTheReservedBytes) {
  LoadPaletteTable(table, path);
  for (int i : {0, 1, 127, 200, 255}) {
    EXPECT_EQ(table(PaletteTable::kRed, i), i);
    EXPECT_EQ(table(PaletteTable::kGreen, i), 255 - i);
    EXPECT_EQ(table(PaletteTable::kBlue, i), i / 2);
    // For i = 200 this is 200 + 256 * 55 + 65536 * 100 = 6567880; a reserved byte leaking into the
    // top byte would break the equality.
    EXPECT_EQ(table(PaletteTable::kPacked, i), i + 256 * (255 - i) + 65536 * (i / 2));
  }
}

TEST_F(PaletteTableTest, StoreWritesBlueGreenRedSpaceAndNothingElse) {
  LoadPaletteTable(table, path);
  // The three colour rows say 255 while the packed row says 0, so the bytes in the file show which
  // of them the store reads.
  table(PaletteTable::kRed, 3) = 255;
  table(PaletteTable::kGreen, 3) = 255;
  table(PaletteTable::kBlue, 3) = 255;
  table(PaletteTable::kPacked, 3) = 0;  // not written
  StorePaletteTable(table, path);

  std::vector<std::uint8_t> before = WorkingBitmapBytes();
  std::vector<std::uint8_t> after = ReadBytes(path);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t at = 0; at < after.size(); ++at) {
    // Entry 3 lies at 54 + 4 * 3 = 66 to 69; its colour bytes match none of these branches and are
    // checked after the loop.
    if (at < 54 || at >= 1078) {
      ASSERT_EQ(after[at], before[at]) << "byte " << at;
    } else if ((at - 54) % 4 == 3) {
      ASSERT_EQ(after[at], 0x20) << "reserved byte " << at;
    } else if (at < 66 || at >= 70) {
      ASSERT_EQ(after[at], before[at]) << "byte " << at;
    }
  }
  EXPECT_EQ((std::vector<std::uint8_t>(after.begin() + 66, after.begin() + 70)),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x20}));
}

TEST_F(PaletteTableTest, LoadAfterStoreGivesTheSameColoursPacked) {
  // The multipliers are odd, so each channel takes all 256 values once. Entry 100 is red 188,
  // green 20, blue 84, packed 5510332.
  for (int i = 0; i < 256; ++i) {
    table(PaletteTable::kRed, i) = (i * 7) % 256;
    table(PaletteTable::kGreen, i) = (i * 13) % 256;
    table(PaletteTable::kBlue, i) = (i * 29) % 256;
  }
  StorePaletteTable(table, path);
  // A second table, so that the values compared can only come from the file and the packed row
  // from the load.
  PaletteTable loaded;
  LoadPaletteTable(loaded, path);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(loaded(PaletteTable::kRed, i), (i * 7) % 256);
    ASSERT_EQ(loaded(PaletteTable::kGreen, i), (i * 13) % 256);
    ASSERT_EQ(loaded(PaletteTable::kBlue, i), (i * 29) % 256);
    ASSERT_EQ(loaded(PaletteTable::kPacked, i),
              (i * 7) % 256 + 256 * ((i * 13) % 256) + 65536 * ((i * 29) % 256));
  }
}

TEST_F(PaletteTableTest, FindGivesTheLowestIndexOfAColour) {
  LoadPaletteTable(table, path);
  // Copies all four rows, making entries 5 and 9 the same colour with the packed value 5 + 256 *
  // 250 + 65536 * 2 = 195077.
  for (int k = 0; k < 4; ++k) table(k, 9) = table(k, 5);
  EXPECT_EQ(FindPaletteIndex(table, table(PaletteTable::kPacked, 5)), 5);
  EXPECT_EQ(FindPaletteIndex(table, table(PaletteTable::kPacked, 9)), 5);
  // Red would be 0x56 = 86, but entry 86 has green 169 rather than 0x34, so the colour is absent;
  // -1 lies outside the packed range.
  EXPECT_EQ(FindPaletteIndex(table, 0x123456), std::nullopt);
  EXPECT_EQ(FindPaletteIndex(table, -1), std::nullopt);
}

TEST(PaletteTable, StartsAllZeroSoBlackIsIndexZero) {
  PaletteTable table;
  EXPECT_EQ(FindPaletteIndex(table, 0), 0);
  table(PaletteTable::kPacked, 0) = 5;
  ClearPaletteTable(table);
  EXPECT_EQ(table(PaletteTable::kPacked, 0), 0);
}

TEST(SplitPackedColor, GivesRedGreenBlueWithRedInTheLowByte) {
  struct Case { std::int32_t packed; SplitColor rgb; };
  // The last case has three unlike sources in one number: 255 + 256 * 128 + 65536 * 128 = 8421631.
  for (Case c : {Case{0, {0, 0, 0}}, {255, {255, 0, 0}}, {32768, {0, 128, 0}}, {8388608, {0, 0, 128}},
                 {16777215, {255, 255, 255}}, {12632256, {192, 192, 192}}, {8421631, {255, 128, 128}}}) {
    EXPECT_EQ(SplitPackedColor(c.packed), c.rgb) << c.packed;
  }
}

TEST(WorkingBitmap, RefusesFilesWhoseColourTableIsNotAt54With256Entries) {
  struct Case { const char* what; std::size_t at; std::uint32_t value; int bytes; };
  // Each case overwrites one field of a valid file, bytes wide, so the refusal can only be due to
  // that field.
  const std::vector<Case> cases{
      {"no BM signature", 0, 'X', 1},
      {"24 bits per pixel", 28, 24, 2},
      {"a 108-byte header", 14, 108, 4},
      {"16 colours used", 46, 16, 4},
      {"pixel data at 1000", 10, 1000, 4},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = WorkingBitmapBytes();
    if (c.bytes == 1) bytes[c.at] = static_cast<std::uint8_t>(c.value);
    if (c.bytes == 2) PutLe16(bytes, c.at, static_cast<std::uint16_t>(c.value));
    if (c.bytes == 4) PutLe32(bytes, c.at, c.value);
    std::string path = dir.File("bad.bmp");
    WriteBytes(path, bytes);
    PaletteTable table;
    EXPECT_EQ(ErrorNumberOf([&] { LoadPaletteTable(table, path); }), kErrInvalidPicture) << c.what;
    EXPECT_EQ(ErrorNumberOf([&] { StorePaletteTable(table, path); }), kErrInvalidPicture) << c.what;
    EXPECT_EQ(ReadBytes(path), bytes) << c.what << ": nothing may be written";
  }
  std::string shortFile = dir.File("short.bmp");
  std::vector<std::uint8_t> bytes = WorkingBitmapBytes();
  // The headers stay intact and the cut falls inside the colour table, which needs 1078 bytes.
  bytes.resize(1000);
  WriteBytes(shortFile, bytes);
  PaletteTable table;
  EXPECT_EQ(ErrorNumberOf([&] { StorePaletteTable(table, shortFile); }), kErrInvalidPicture);
  EXPECT_EQ(ErrorNumberOf([&] { LoadPaletteTable(table, dir.File("missing.bmp")); }), kErrFileNotFound);
}

}  // namespace
}  // namespace vitrello::testing
