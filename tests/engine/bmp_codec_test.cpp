// SPDX-License-Identifier: GPL-3.0-or-later
// BMP codec: files written by netpbm, ImageMagick and Pillow, hand-built variants no tool writes, the
// layout of what we write and its reading by those tools, and hostile files.
#include "codecs/bmp_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "base/runtime_error.h"
#include "tests/engine/bmp_test_files.h"
#include "tests/support/hostile_files.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello {
namespace {

using testing::ErrorNumberOf;
using testing::PillowPalette;
using testing::Substitute;

using testing::TempDir;

// TestPicture takes its colours from the front of this table, so colorCount must be 1 to 8.
// Appending a colour leaves the pictures of 2, 5 and 8 colours unchanged, while reordering changes
// them.
constexpr Rgb kColors[] = {{200, 30, 40}, {10, 120, 250}, {0, 0, 0},      {255, 255, 255},
                           {60, 200, 90}, {250, 220, 20}, {120, 40, 160}, {90, 90, 200}};

// A 13 x 7 true-colour picture (odd width, to exercise row padding) of the first colorCount colours.
Image TestPicture(int colorCount) {
  // The empty palette makes this a true-colour image, whose pixels are three bytes each in the
  // order red, green, blue: 13 x 7 x 3 = 273 bytes.
  Image image{13, 7, {}, {}};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // The product is divided as an integer, so rows are not mere shifts of one another and a
      // swapped or shifted row shows up. At x 4, y 3 it gives 12 + 6 + 12 / 5 = 20, which is
      // colour 0 of 5. The step of 3 along x brings in all 2, 5 or 8 colours within row 0.
      Rgb color = kColors[(x * 3 + y * 2 + x * y / 5) % colorCount];
      image.pixels.insert(image.pixels.end(), {color.red, color.green, color.blue});
    }
  }
  return image;
}

// Every pixel's colour matches within tolerance per component.
void ExpectSamePixels(const Image& got, const Image& want, int tolerance = 0) {
  // ASSERT leaves the helper at the first mismatch, so the loop below cannot index past the
  // smaller picture. It returns from this helper alone: the calling test goes on with its next
  // statement.
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  // Both sides become true colour first, so a paletted file can be compared with a true-colour
  // source. Differences in index or table order therefore pass here, and callers that care about
  // them compare the palette or the pixels themselves.
  Image a = testing::ToTrueColor(got), b = testing::ToTrueColor(want);
  ASSERT_EQ(a.pixels.size(), b.pixels.size());
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    // The bytes are promoted to int before the subtraction, so a negative difference reaches
    // std::abs intact. The message turns the byte position into a place: at width 13, byte 50 is
    // pixel 16, reported as "pixel 3,1 component 2".
    ASSERT_LE(std::abs(a.pixels[i] - b.pixels[i]), tolerance)
        << "pixel " << i / 3 % a.width << "," << i / 3 / a.width << " component " << i % 3;
  }
}

// One file to be made by an outside tool and what decoding it must give. The two members with
// defaults come last so that rows for exact formats can leave them out.
struct ToolCase {
  const char* name;
  // Must fit the bit count that the command asks for: the 1-bit rows use 2 colours, the others 5.
  int colors;                       // colours in the test picture
  const char* command;              // makes {out} from the PPM {in}
  int paletteSize;                  // entries of the colour table; 0 for a true-colour file
  int tolerance = 0;                // per component, for bit fields of fewer than 8 bits
  bool againstImageMagick = false;  // compare with ImageMagick's reading of the file, not the picture
};

// The palette sizes are those of full tables, 2, 16 or 256 entries for 1, 4 or 8 bits, even where
// the picture has 5 colours: the decoder has to keep the entries that no pixel uses. The 5-6-5 and
// 5-5-5 rows lose low bits when the file is written, so they are held against ImageMagick's
// reading of the same file, with one level allowed for rounding. The 4-4-4-4 row allows 17, which
// is 255 / 15.
const ToolCase kToolCases[] = {
    {"netpbm 1-bit", 2, "ppmtobmp -windows -bpp 1 {in} > {out}", 2},
    {"netpbm 4-bit", 5, "ppmtobmp -windows -bpp 4 {in} > {out}", 16},
    {"netpbm 8-bit", 5, "ppmtobmp -windows -bpp 8 {in} > {out}", 256},
    {"netpbm 24-bit", 5, "ppmtobmp -windows -bpp 24 {in} > {out}", 0},
    {"netpbm OS/2 1-bit", 2, "ppmtobmp -os2 -bpp 1 {in} > {out}", 2},
    {"netpbm OS/2 4-bit", 5, "ppmtobmp -os2 -bpp 4 {in} > {out}", 16},
    {"netpbm OS/2 8-bit", 5, "ppmtobmp -os2 -bpp 8 {in} > {out}", 256},
    {"netpbm OS/2 24-bit", 5, "ppmtobmp -os2 -bpp 24 {in} > {out}", 0},
    {"ImageMagick BMP3 1-bit", 2, "convert-im6.q16 {in} -type Palette BMP3:{out}", 2},
    {"ImageMagick BMP3 4-bit", 5, "convert-im6.q16 {in} -type Palette BMP3:{out}", 16},
    {"ImageMagick BMP3 RLE8", 5, "convert-im6.q16 {in} -type Palette -compress RLE BMP3:{out}", 256},
    {"ImageMagick BMP3 24-bit", 5, "convert-im6.q16 {in} -type TrueColor BMP3:{out}", 0},
    {"ImageMagick BMP2 (OS/2 1.x) 4-bit", 5, "convert-im6.q16 {in} -type Palette BMP2:{out}", 16},
    {"ImageMagick V5 4-bit", 5, "convert-im6.q16 {in} -type Palette BMP:{out}", 16},
    {"ImageMagick V5 RLE8", 5, "convert-im6.q16 {in} -type Palette -compress RLE BMP:{out}", 256},
    {"ImageMagick V5 24-bit", 5, "convert-im6.q16 {in} BMP:{out}", 0},
    {"ImageMagick V5 32-bit bit fields", 5, "convert-im6.q16 {in} -alpha set BMP:{out}", 0},
    {"ImageMagick RGB565", 5, "convert-im6.q16 {in} -define bmp:subtype=RGB565 BMP:{out}", 0, 1, true},
    {"ImageMagick RGB555", 5, "convert-im6.q16 {in} -define bmp:subtype=RGB555 BMP:{out}", 0, 1, true},
    {"ImageMagick ARGB1555", 5, "convert-im6.q16 {in} -alpha set -define bmp:subtype=ARGB1555 BMP:{out}", 0,
     1, true},
    // Against the picture within one 4-bit step: ImageMagick reads 4-bit fields as v x 16, never 255.
    {"ImageMagick ARGB4444", 5, "convert-im6.q16 {in} -alpha set -define bmp:subtype=ARGB4444 BMP:{out}", 0,
     17},
    {"Pillow 32-bit BI_RGB", 5,
     "/usr/bin/python3 -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).convert(\"RGBA\")"
     ".save(sys.argv[2], \"BMP\")' {in} {out}",
     0},
};

// Each case writes the source as a PPM, lets the tool convert it, and decodes the result. The same
// two file names are reused, each case overwriting the last, and SCOPED_TRACE names the case in
// any failure, including those inside ExpectSamePixels.
TEST(BmpDecode, ReadsWhatNetpbmImageMagickAndPillowWrite) {
  TempDir dir;
  for (const ToolCase& c : kToolCases) {
    SCOPED_TRACE(c.name);
    Image source = TestPicture(c.colors);
    std::string in = dir.File("in.ppm"), out = dir.File("out.bmp");
    testing::WriteBytes(in, testing::EncodePpm(source));
    // The redirection is appended after the command's own "> {out}", so it drops the tool's
    // messages without touching the file it writes.
    testing::RunOrFail(Substitute(c.command, in, out) + " 2>/dev/null");
    Image image = DecodeBmp(testing::ReadBytes(out));
    // Colours are compared here, within the tolerance of the case; the table is checked separately
    // below, since a reordered table with matching indices would give the same colours.
    ExpectSamePixels(image, c.againstImageMagick ? testing::DecodeWithImageMagick(out) : source, c.tolerance);
    EXPECT_EQ(image.palette.size(), static_cast<std::size_t>(c.paletteSize));
    // True-colour files have no colour table, so Pillow is asked for one just in the paletted
    // cases.
    if (c.paletteSize > 0) {
      EXPECT_EQ(image.palette, PillowPalette(out)) << "colour table order";
    }
  }
}

// --- Hand-built files ---

using namespace testing::bmp;

using testing::DuplicatedPalette;
using testing::kBlue;
using testing::kGreen;
using testing::kGrey;
using testing::kRed;
using testing::Paletted;

// A file described field by field together with the exact image expected, indices and table
// included.
struct HandCase {
  const char* name;
  BmpParts parts;
  Image want;
};

// The parts are, in order: header size, width, height, bits per pixel, compression, colours used,
// masks, colour table and pixel data. A positive height stores the bottom row first: in the first
// case the data rows 0 1 2 and 2 1 0, each padded to four bytes, come out as 2 1 0 above 0 1 2.
// Pixels that an RLE delta skips are expected as index 0. Fields narrower than 8 bits are scaled
// to 255: the 4-4-4 value 0xF05A gives red 0, green 5 x 17 = 85 and blue 10 x 17 = 170.
std::vector<HandCase> HandCases() {
  // Four colours, so that each 2-bit value is a valid index: the byte 0b00011011 reads as 0, 1, 2,
  // 3 from its high bits down.
  std::vector<Rgb> rgbg{kRed, kGreen, kBlue, kGrey};
  return {
      {"8-bit bottom-up",
       {40, 3, 2, 8, 0, 3, {}, {kRed, kGreen, kBlue}, {0, 1, 2, 0, 2, 1, 0, 0}},
       Paletted(3, 2, {kRed, kGreen, kBlue}, {2, 1, 0, 0, 1, 2})},
      {"8-bit top-down",
       {40, 3, -2, 8, 0, 3, {}, {kRed, kGreen, kBlue}, {0, 1, 2, 0, 2, 1, 0, 0}},
       Paletted(3, 2, {kRed, kGreen, kBlue}, {0, 1, 2, 2, 1, 0})},
      {"24-bit top-down",
       {40, 2, -2, 24, 0, 0, {}, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}},
       Image{2, 2, {}, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}}},
      {"2-bit",
       {40, 5, 1, 2, 0, 0, {}, rgbg, {0b00011011, 0b10000000, 0, 0}},
       Paletted(5, 1, rgbg, {0, 1, 2, 3, 2})},
      // Row 0: literal of 5 nibbles with a padding byte, end of line. Row 1: a run of 2, a delta
      // (+2 columns, +1 row) to column 4 of row 2, a run of 2, end of bitmap.
      {"RLE4 literal, delta and runs",
       {40, 6, 3, 4, 2, 4, {}, rgbg, {0, 5, 0x12, 0x31, 0x20, 0, 0, 0, 2, 0x33, 0, 2, 2, 1, 2, 0x21, 0, 1}},
       Paletted(6, 3, rgbg, {0, 0, 0, 0, 2, 1, 3, 3, 0, 0, 0, 0, 1, 2, 3, 1, 2, 0})},
      // Row 0: a literal of 3 bytes with a padding byte, a delta of +1 row to column 3 of row 1, a run of
      // 1, end of bitmap.
      {"RLE8 literal, delta and run",
       {40, 4, 2, 8, 1, 4, {}, rgbg, {0, 3, 1, 2, 3, 0, 0, 2, 0, 1, 1, 2, 0, 1}},
       Paletted(4, 2, rgbg, {0, 0, 0, 2, 1, 2, 3, 0})},
      {"RLE8 run over the row padding, as ImageMagick writes",
       {40, 3, 1, 8, 1, 2, {}, {kRed, kBlue}, {4, 1, 0, 1}},
       Paletted(3, 1, {kRed, kBlue}, {1, 1, 1})},
      {"8-bit table of 256 entries with duplicates",
       {40, 2, 1, 8, 0, 0, {}, DuplicatedPalette(), {4, 9, 0, 0}},
       Paletted(2, 1, DuplicatedPalette(), {4, 9})},
      {"OS/2 2.x 64-byte header 4-bit",
       {64, 3, 1, 4, 0, 0, {}, std::vector<Rgb>(16, kGrey), {0x01, 0xF0, 0, 0}},
       Paletted(3, 1, std::vector<Rgb>(16, kGrey), {0, 1, 15})},
      {"OS/2 2.x 16-byte header 1-bit",
       {16, 3, 1, 1, 0, 0, {}, {kBlue, kRed}, {0b01000000, 0, 0, 0}},
       Paletted(3, 1, {kBlue, kRed}, {0, 1, 0})},
      {"OS/2 1.x 1-bit",
       {12, 3, 1, 1, 0, 0, {}, {kBlue, kRed}, {0b10100000, 0, 0, 0}},
       Paletted(3, 1, {kBlue, kRed}, {1, 0, 1})},
      {"16-bit RGB565 masks after a 40-byte header",
       {40, 2, 1, 16, 3, 0, {0xF800, 0x07E0, 0x001F}, {}, {0x00, 0xF8, 0xFF, 0x07}},
       Image{2, 1, {}, {255, 0, 0, 0, 255, 255}}},
      {"OS/2 1.x 16-bit is 5-5-5",
       {12, 1, 1, 16, 0, 0, {}, {}, {0x1F, 0x7C, 0, 0}},
       Image{1, 1, {}, {255, 0, 255}}},
      {"16-bit BI_RGB is 5-5-5",
       {40, 1, 1, 16, 0, 0, {}, {}, {0xE0, 0x03, 0, 0}},
       Image{1, 1, {}, {0, 255, 0}}},
      {"V4 header 32-bit masks in unusual places",
       {108, 1, 1, 32, 3, 0, {0x0000FF00, 0x00FF0000, 0xFF000000}, {}, {0x55, 10, 20, 30}},
       Image{1, 1, {}, {10, 20, 30}}},
      {"V4 header 16-bit 4-4-4 masks",
       {108, 1, 1, 16, 3, 0, {0x0F00, 0x00F0, 0x000F}, {}, {0x5A, 0xF0, 0, 0}},
       Image{1, 1, {}, {0, 85, 170}}},
      {"V5 header 8-bit",
       {124, 2, 1, 8, 0, 2, {}, {kRed, kBlue}, {1, 0, 0, 0}},
       Paletted(2, 1, {kRed, kBlue}, {1, 0})},
      {"32-bit BI_RGB, the fourth byte 0", {40, 1, 1, 32, 0, 0, {}, {}, {30, 20, 10, 0}}, Image{1, 1, {}, {10, 20, 30}}},
      {"32-bit alpha bit fields after a 40-byte header, alpha 0",
       {40, 1, 1, 32, 6, 0, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, {}, {30, 20, 10, 0}},
       Image{1, 1, {}, {30, 20, 10}}},
  };
}

// Palette and pixels are compared as stored, not as colours, so an index moved to another entry of
// the same colour fails. ExpectSamePixels would let that pass.
TEST(BmpDecode, ReadsHandBuiltVariants) {
  for (const HandCase& c : HandCases()) {
    SCOPED_TRACE(c.name);
    Image image = DecodeBmp(BuildBmp(c.parts));
    EXPECT_EQ(image.width, c.want.width);
    EXPECT_EQ(image.height, c.want.height);
    EXPECT_EQ(image.palette, c.want.palette);
    EXPECT_EQ(image.pixels, c.want.pixels);
  }
}

// --- What we write ---

Image PalettedPicture(std::vector<Rgb> palette) {
  // The width and height are all that is taken from this picture; its colours are dropped.
  Image source = TestPicture(5);
  Image image{source.width, source.height, std::move(palette), {}};
  for (int i = 0; i < source.width * source.height; ++i) {
    // i / 13 is the row number, which adds one to the index for each row. The remainder keeps
    // indices inside the table, so the palette must not be empty, and with up to 256 entries they
    // fit a byte. With 5 entries, pixel 13 gets (91 + 1) % 5 = 2.
    image.pixels.push_back(static_cast<std::uint8_t>((i * 7 + i / 13) % image.palette.size()));
  }
  return image;
}

// Reads four bytes, lowest first, without a bounds check: callers must have asserted the file's
// size. The top byte is widened to unsigned before its shift, because as an int a value of 0x80 or
// more would run into the sign bit.
std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t{bytes[at + 3]} << 24);
}
// Returns 32 bits like Le32, so that a table of fields of both sizes can be checked by one
// expression.
std::uint32_t Le16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8);
}

// Checks the written file byte by byte, without DecodeBmp, so that a mistake shared by encoder and
// decoder cannot hide.
TEST(BmpEncode, PalettedImageIsAn8BitFileWith256Colours) {
  Image image = PalettedPicture({kRed, kGreen, kBlue, kGrey, Rgb{1, 2, 3}});
  std::vector<std::uint8_t> file = EncodeBmp(image);
  const std::size_t stride = 16;  // 13 indices padded to 4 bytes
  // 1078 is 14 bytes of file header, 40 of info header and 256 table entries of 4 bytes. With 7
  // rows of 16 bytes the file has 1190 bytes. This is an ASSERT because the reads below index
  // straight into the file.
  ASSERT_EQ(file.size(), 1078 + stride * 7);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  struct Field {
    std::size_t at;
    int size;
    std::uint32_t value;
  };
  // Offsets count from the start of the file, so the info header begins at 14. The height at 22 is
  // positive, which means rows stored from the bottom up, and the colour count at 46 is 256
  // although the picture has five colours.
  for (Field f : {Field{2, 4, 1078 + 16 * 7},
                  {6, 4, 0},
                  {10, 4, 1078},
                  {14, 4, 40},
                  {18, 4, 13},
                  {22, 4, 7},
                  {26, 2, 1},
                  {28, 2, 8},
                  {30, 4, 0},
                  {34, 4, 16 * 7},
                  {38, 4, 2835},
                  {42, 4, 2835},
                  {46, 4, 256},
                  {50, 4, 0}}) {
    EXPECT_EQ(f.size == 2 ? Le16(file, f.at) : Le32(file, f.at), f.value) << "offset " << f.at;
  }
  // Entries past the picture's own palette must be written as Rgb{}, not left out. An entry is
  // stored blue, green, red and a zero byte, hence the reversed indices.
  for (std::size_t i = 0; i < 256; ++i) {
    Rgb want = i < image.palette.size() ? image.palette[i] : Rgb{};
    const std::uint8_t* entry = &file[54 + 4 * i];
    EXPECT_EQ((Rgb{entry[2], entry[1], entry[0]}), want) << "colour " << i;
    EXPECT_EQ(entry[3], 0);
  }
  for (int y = 0; y < 7; ++y) {
    // Picture row y is the file's row 6 - y: the top row, y 0, starts 96 bytes into the pixel
    // data, at offset 1174.
    const std::uint8_t* row = &file[1078 + (6 - y) * stride];
    EXPECT_TRUE(std::equal(row, row + 13, image.pixels.begin() + y * 13)) << "row " << y;
    // The three padding bytes are combined with OR, so the result is 0 just when each of them is.
    EXPECT_EQ(row[13] | row[14] | row[15], 0) << "padding of row " << y;
  }
}

TEST(BmpEncode, TrueColourImageIsA24BitFile) {
  Image image = TestPicture(5);
  std::vector<std::uint8_t> file = EncodeBmp(image);
  // A row is 13 x 3 = 39 bytes, padded to 40. There is no colour table, so pixel data follows the
  // 54 bytes of headers at once.
  ASSERT_EQ(file.size(), 54u + 40 * 7);
  EXPECT_EQ(Le32(file, 10), 54u);
  EXPECT_EQ(Le16(file, 28), 24u);
  EXPECT_EQ(Le32(file, 30), 0u);
  EXPECT_EQ(Le32(file, 46), 0u);
  // The first pixel stored is the left one of the bottom row, which is column 0, row 6 of the
  // picture, again with blue first.
  const std::uint8_t* bottomLeft = &file[54];
  EXPECT_EQ((Rgb{bottomLeft[2], bottomLeft[1], bottomLeft[0]}), image.PixelColor(0, 6));
}

// Three outside readers check what EncodeBmp writes: netpbm and ImageMagick for the pixels, Pillow
// for the colour table. The decoder's own reading comes last.
TEST(BmpEncode, ToolsReadBackTheSamePixelsAndColourTable) {
  TempDir dir;
  std::vector<Rgb> small{kRed, kGreen, kBlue, kGrey, Rgb{1, 2, 3}};
  for (const Image& image : {PalettedPicture(small), PalettedPicture(DuplicatedPalette()), TestPicture(8)}) {
    SCOPED_TRACE(image.IsPaletted() ? "paletted, " + std::to_string(image.palette.size()) : "true colour");
    std::string path = dir.File("ours.bmp");
    testing::WriteBytes(path, EncodeBmp(image));
    // The PPM arrives on standard output, so messages are dropped to keep them out of it. The
    // string is passed on by its iterators, because binary pixel data may contain zero bytes.
    std::string ppm = testing::RunOrFail("bmptoppm " + testing::Quote(path) + " 2>/dev/null");
    ExpectSamePixels(testing::DecodePnm({ppm.begin(), ppm.end()}), image);
    ExpectSamePixels(testing::DecodeWithImageMagick(path), image);
    // What follows concerns the colour table and the indices, which a true-colour picture does not
    // have.
    if (!image.IsPaletted()) continue;
    // The encoder fills the table up to 256 entries, so a palette of 5 colours reads back with 251
    // more entries of Rgb{}. The indices stay as they were.
    std::vector<Rgb> padded = image.palette;
    padded.resize(256);
    EXPECT_EQ(PillowPalette(path), padded);
    Image back = DecodeBmp(testing::ReadBytes(path));
    EXPECT_EQ(back.palette, padded);
    EXPECT_EQ(back.pixels, image.pixels);
  }
}

// --- Hostile files ---

BmpParts Valid8Bit() { return {40, 4, 2, 8, 0, 2, {}, {kRed, kBlue}, {0, 1, 1, 0, 1, 1, 0, 0}}; }
// Two rows of four: a run of four 1s, end of line, a run of four 0s, end of bitmap.
BmpParts ValidRle8() { return {40, 4, 2, 8, 1, 2, {}, {kRed, kBlue}, {4, 1, 0, 0, 4, 0, 0, 1}}; }
// One pixel of two bytes, followed by two bytes of row padding.
BmpParts Valid565() { return {40, 1, 1, 16, 3, 0, {0xF800, 0x07E0, 0x001F}, {}, {0, 0, 0, 0}}; }

// The parts are taken by value, so a change stays within its case and the file differs from a
// valid one just by what that case sets.
std::vector<std::uint8_t> With(BmpParts parts, const std::function<void(BmpParts&)>& change) {
  change(parts);
  return BuildBmp(parts);
}
// Overwrites four bytes of a finished file, for values to be set without BuildBmp laying out the
// file around them. A patch can span two fields: 0x30010 at offset 28 sets 16 bits per pixel and,
// in the next two bytes, compression 3.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
  Put32(bytes, at, value);
  return bytes;
}
// Puts other RLE commands into the valid picture of 4 x 2 with two colours. The lambda may hold
// data by reference because With calls it before returning.
std::vector<std::uint8_t> Rle8(std::vector<std::uint8_t> data) {
  return With(ValidRle8(), [&](BmpParts& p) { p.data = std::move(data); });
}

struct HostileCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* text;  // part of the message
};

// The valid file has 62 bytes of headers and table and 8 of pixel data, which explains the cuts:
// 30 bytes end in the info header, 58 inside the table that runs from 54 to 62, and 60 leave 6
// bytes where three masks need 12.
std::vector<HostileCase> HostileCases() {
  std::vector<std::uint8_t> valid = BuildBmp(Valid8Bit());
  return {
      {"empty file", {}, "empty"},
      {"not BM", {'B', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0}, "\"BM\""},
      {"truncated file header", {'B', 'M', 0, 0, 0}, "data ends at offset 5 in the file header"},
      {"truncated info header", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 30), "info header"},
      {"unknown header size", Patched(valid, 14, 70), "header size 70"},
      {"width 0", With(Valid8Bit(), [](BmpParts& p) { p.width = 0; }), "no pixels"},
      {"negative width", With(Valid8Bit(), [](BmpParts& p) { p.width = -4; }), "no pixels"},
      {"absurd size", With(Valid8Bit(), [](BmpParts& p) { p.width = 1 << 30, p.height = 1 << 30; }), "limit"},
      {"pixel data larger than the file", With(Valid8Bit(), [](BmpParts& p) { p.height = 30000; }), "needs"},
      {"pixel data overflow",
       With(Valid8Bit(),
            [](BmpParts& p) {
              // A row of 2^26 pixels at 32 bits is 2^31 bits, one more than a signed 32-bit
              // integer holds. The table is emptied because pixels of 32 bits do not use one.
              p.width = 1 << 26, p.height = -2, p.bitCount = 32, p.colorsUsed = 0, p.colors.clear();
            }),
       "exceeds the limit"},
      {"pixel offset past the end", Patched(valid, 10, 5000), "past the end"},
      {"pixel offset inside the headers", Patched(valid, 10, 20), "inside the headers"},
      {"unknown compression", With(Valid8Bit(), [](BmpParts& p) { p.compression = 4; }), "compression 4"},
      {"compression 99", With(Valid8Bit(), [](BmpParts& p) { p.compression = 99; }), "compression 99"},
      {"RLE4 at 8 bits", With(Valid8Bit(), [](BmpParts& p) { p.compression = 2; }), "does not go with"},
      {"OS/2 2.x Huffman", With(Valid8Bit(), [](BmpParts& p) { p.headerSize = 64, p.compression = 3; }),
       "compression 3"},
      {"7 bits per pixel", With(Valid8Bit(), [](BmpParts& p) { p.bitCount = 7; }), "bits per pixel 7"},
      {"no room for the colour table",
       With(Valid8Bit(), [](BmpParts& p) { p.colorsUsed = 0, p.colors.clear(); }),
       "no room for a colour table"},
      {"file cut inside the colour table", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 58),
       "past the end"},
      {"colour table over the pixel data", With(Valid8Bit(), [](BmpParts& p) { p.colorsUsed = 3; }),
       "overlaps"},
      {"colour table of 300 entries", With(Valid8Bit(), [](BmpParts& p) { p.colorsUsed = 300; }),
       "300 entries"},
      {"index past the colour table", With(Valid8Bit(), [](BmpParts& p) { p.data[5] = 2; }), "pixel index 2"},
      {"RLE index past the colour table", Rle8({4, 1, 0, 0, 4, 3, 0, 1}), "pixel index 3"},
      {"RLE literal past the row end", Rle8({2, 1, 0, 3, 1, 1, 1, 0}), "passes the end of row 0"},
      {"RLE run past the last row", Rle8({0, 0, 0, 0, 1, 1}), "past the last row"},
      {"RLE delta past the image", Rle8({0, 2, 1, 2, 0, 1}), "delta"},
      {"RLE delta past the row end", Rle8({0, 2, 5, 0, 0, 1}), "delta"},
      {"RLE end of line past the last row", Rle8({0, 0, 0, 0, 0, 0}), "end of line"},
      {"RLE truncated literal", Rle8({0, 4, 1, 1}), "literal"},
      {"RLE truncated command", Rle8({4, 1, 0}), "RLE data"},
      {"RLE data cut before the last row", Rle8({4, 1}), "without an end-of-bitmap mark"},
      {"RLE4 literal past the row end",
       With(ValidRle8(),
            [](BmpParts& p) {
              // Nine nibbles take five bytes and one of padding, then comes the end mark. The
              // stream is well formed, and its fault is just that nine pixels do not fit a row of
              // four.
              p.bitCount = 4, p.compression = 2, p.data = {0, 9, 0x11, 0x11, 0x11, 0x11, 0x10, 0, 0, 1};
            }),
       "passes the end"},
      {"zero mask", With(Valid565(), [](BmpParts& p) { p.masks[1] = 0; }),
       "green bit-field mask 0x00000000 is zero"},
      {"overlapping masks", With(Valid565(), [](BmpParts& p) { p.masks[1] = 0x0FE0; }), "overlap"},
      {"non-contiguous mask", With(Valid565(), [](BmpParts& p) { p.masks[2] = 0x0015; }), "not contiguous"},
      {"mask beyond 16 bits", With(Valid565(), [](BmpParts& p) { p.masks[0] = 0x1F0000; }), "beyond"},
      {"V4 masks overlapping",
       With(Valid565(),
            [](BmpParts& p) {
              // Red and green share the mask 0xFF. The larger header holds the masks itself, so
              // this reaches the overlap check by another layout than the 40-byte header does.
              p.headerSize = 108, p.masks = {0xFF, 0xFF, 0xFF00};
            }),
       "overlap"},
      {"masks missing after a 40-byte header",
       Patched(std::vector<std::uint8_t>(valid.begin(), valid.begin() + 60), 28, 0x30010), "bit-field masks"},
  };
}

// The error number is the same for all cases, so the text is what shows that a file was refused
// for the intended reason and not by an earlier check.
TEST(BmpDecode, RefusesHostileFilesWithInvalidPicture) {
  for (const HostileCase& c : HostileCases()) {
    std::string text;
    EXPECT_EQ(ErrorNumberOf([&] { DecodeBmp(c.bytes); }, &text), kErrInvalidPicture) << c.name;
    EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
  }
}

// Small files that declare the largest picture that opens and hold little of it: each is refused before
// the picture is allocated.
std::vector<testing::HostileFile> LargePicturesWithoutTheirData() {
  // The two table entries put the pixel data at 14 + 40 + 8 = 62, the offset that the messages
  // quote. At 8 bits the picture needs 16384 x 8192 = 134217728 bytes; the 32-bit case needs four
  // times that, after 14 + 124 = 138 bytes of headers.
  auto large = [](std::uint16_t bits, std::uint32_t compression, std::vector<std::uint8_t> data) {
    return BuildBmp({40, 16384, 8192, bits, compression, 2, {}, {kRed, kBlue}, std::move(data)});
  };
  // Row numbers in the messages follow the RLE cursor: after an end of line (0, 0) it is in row 1,
  // so data that stops there is reported in row 1 even if that row has no pixels yet.
  return {
      {"RLE8 data that ends at once", large(8, 1, {0, 1}),
       "RLE end-of-bitmap mark at offset 62 in row 0 of 8192: the data ends before the picture does"},
      {"RLE4 data that ends at once", large(4, 2, {0, 1}), "in row 0 of 8192: the data ends before the picture does"},
      {"RLE8 data that ends in row 1", large(8, 1, {0, 0, 4, 1, 0, 1}), "in row 1 of 8192"},
      {"RLE8 data without an end mark", large(8, 1, {4, 1, 0, 0}), "in row 1 of 8192, without an end-of-bitmap mark"},
      {"uncompressed rows missing", large(8, 0, std::vector<std::uint8_t>(4096)),
       "16384 x 8192 at 8 bits per pixel needs 134217728 bytes of pixel data at offset 62, the file has 4096"},
      {"32-bit rows with alpha missing",
       BuildBmp({124, 16384, 8192, 32, 3, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, std::vector<std::uint8_t>(4096, 0x80)}),
       "16384 x 8192 at 32 bits per pixel needs 536870912 bytes of pixel data at offset 138, the file has 4096"},
  };
}

TEST(BmpDecode, LargePicturesWithoutTheirDataAreRefusedBeforeTheyAreAllocated) {
  for (const testing::HostileFile& c : LargePicturesWithoutTheirData()) {
    std::string text;
    EXPECT_EQ(ErrorNumberOf([&] { DecodeBmp(c.bytes); }, &text), kErrInvalidPicture) << c.name;
    EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
  }
  // The loop above checks the error and its text but not the cost of refusing; the same files
  // therefore go to this helper as well.
  testing::ExpectRefusedCheaplyByTheBatch(LargePicturesWithoutTheirData(), "large.bmp");
}

// Deltas may skip to the last row: the rows they pass keep index 0, and the data is complete.
TEST(BmpDecode, RleDeltasReachTheLastRow) {
  // A delta moves at most 255 rows, so two are needed: a run of 2 in row 0, down 255 and then 43
  // rows to row 298, an end of line to column 0 of row 299, a run of 3, end of bitmap.
  BmpParts parts{40, 300, 300, 8, 1, 2, {}, {kRed, kBlue}, {2, 1, 0, 2, 0, 255, 0, 2, 0, 43, 0, 0, 3, 1, 0, 1}};
  Image image = DecodeBmp(BuildBmp(parts));
  ASSERT_EQ(image.pixels.size(), 90000u);
  EXPECT_EQ(image.pixels[299 * 300 + 0], 1);  // the first row of the file is the bottom one
  EXPECT_EQ(image.pixels[299 * 300 + 2], 0);
  EXPECT_EQ(image.pixels[0], 1);              // after the deltas: the top row
  EXPECT_EQ(image.pixels[3], 0);
  // The two runs paint 2 + 3 pixels; a higher count would mean that skipped rows were filled with
  // something other than index 0.
  EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), 1), 5);
}

}  // namespace
}  // namespace vitrello
