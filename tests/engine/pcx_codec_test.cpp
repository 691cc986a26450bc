// SPDX-License-Identifier: GPL-3.0-or-later
// PCX codec: files written by netpbm and ImageMagick, hand-built variants no tool writes, the layout of
// what we write and its reading by those tools and Pillow, and hostile files.
#include "codecs/pcx_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>

#include "base/runtime_error.h"
#include "tests/support/hostile_files.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello {
namespace {

using testing::ErrorNumberOf;
using testing::PillowPalette;
using testing::Substitute;

using testing::TempDir;

// The colours are distinct, so a wrong palette index shows as a wrong pixel. Entries 2 and 3 are
// black and white for the bitmap case below.
constexpr Rgb kColors[] = {{200, 30, 40}, {10, 120, 250}, {0, 0, 0},      {255, 255, 255},
                           {60, 200, 90}, {250, 220, 20}, {120, 40, 160}, {90, 90, 200}};

// A 13 x 7 true-colour picture (odd width, so that lines need padding) of colorCount colours from
// kColors[first].
Image TestPicture(int colorCount, int first = 0) {
  Image image{13, 7, {}, {}};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // The index stays inside kColors only while first + colorCount is at most 8. For 8 colours
      // the pixel at (12, 6) is (36 + 12 + 14) % 8 = 6, which is {120, 40, 160}.
      Rgb color = kColors[first + (x * 3 + y * 2 + x * y / 5) % colorCount];
      image.pixels.insert(image.pixels.end(), {color.red, color.green, color.blue});
    }
  }
  return image;
}

// Both sides are converted to true colour first, so a paletted image can be compared with a
// true-colour one; palette order and index choice are not seen here. A failed size check leaves
// only this function, and the caller goes on.
void ExpectSamePixels(const Image& got, const Image& want) {
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  EXPECT_EQ(testing::ToTrueColor(got).pixels, testing::ToTrueColor(want).pixels);
}

// The colours a paletted PCX file declares, read straight from its bytes: the 256 after the 0x0C at the
// end of an 8-bit file, else the header's first 2^(bits x planes).
std::vector<Rgb> DeclaredPalette(const std::vector<std::uint8_t>& file) {
  // Must only be used for files of at most 8 bits in total, as its caller ensures. One bit in 4
  // planes gives 16 colours from offset 16; 8 bits in one plane gives 256 from the last 768 bytes.
  int bits = file[3] * file[65];
  std::size_t at = bits == 8 ? file.size() - 768 : 16;
  std::vector<Rgb> palette;
  for (int i = 0; i < (1 << bits); ++i, at += 3) palette.push_back(Rgb{file[at], file[at + 1], file[at + 2]});
  return palette;
}

struct ToolCase {
  const char* name;
  int colors;  // colours of the test picture
  int first;   // its first colour in kColors
  const char* command;
  int bits;  // bits per pixel and planes the tool writes
  int planes;
};

// The commands differ in how the same picture is split into bits and planes. The bitmap case
// starts at colour 2 because thresholding leaves only black and white, so other source colours
// would not come back.
const ToolCase kToolCases[] = {
    {"netpbm 1 plane", 2, 0, "ppmtopcx {in} > {out}", 1, 1},
    {"netpbm 2 planes", 4, 0, "ppmtopcx {in} > {out}", 1, 2},
    {"netpbm 3 planes", 5, 0, "ppmtopcx -planes 3 {in} > {out}", 1, 3},
    {"netpbm 4 planes", 8, 0, "ppmtopcx -planes 4 {in} > {out}", 1, 4},
    {"netpbm packed 1-bit", 2, 0, "ppmtopcx -packed {in} > {out}", 1, 1},
    {"netpbm packed 2-bit", 4, 0, "ppmtopcx -packed {in} > {out}", 2, 1},
    {"netpbm packed 4-bit", 5, 0, "ppmtopcx -packed {in} > {out}", 4, 1},
    {"netpbm 8-bit", 5, 0, "ppmtopcx -8bit {in} > {out}", 8, 1},
    {"netpbm 24-bit", 5, 0, "ppmtopcx -24bit {in} > {out}", 8, 3},
    {"netpbm from a bitmap", 2, 2, "ppmtopgm {in} | pgmtopbm -threshold | ppmtopcx > {out}", 1, 1},
    {"ImageMagick 24-bit", 5, 0, "convert-im6.q16 {in} PCX:{out}", 8, 3},
    {"ImageMagick 8-bit", 5, 0, "convert-im6.q16 {in} -type Palette PCX:{out}", 8, 1},
    {"ImageMagick 32-bit", 5, 0, "convert-im6.q16 {in} -alpha set PCX:{out}", 8, 4},
    {"ImageMagick uncompressed 24-bit", 5, 0, "convert-im6.q16 {in} -compress None PCX:{out}", 8, 3},
    {"ImageMagick uncompressed 8-bit", 5, 0, "convert-im6.q16 {in} -type Palette -compress None PCX:{out}", 8,
     1},
};

TEST(PcxDecode, ReadsWhatNetpbmAndImageMagickWrite) {
  TempDir dir;
  for (const ToolCase& c : kToolCases) {
    SCOPED_TRACE(c.name);
    Image source = TestPicture(c.colors, c.first);
    std::string in = dir.File("in.ppm"), out = dir.File("out.pcx");
    testing::WriteBytes(in, testing::EncodePpm(source));
    testing::RunOrFail(Substitute(c.command, in, out) + " 2>/dev/null");
    std::vector<std::uint8_t> file = testing::ReadBytes(out);
    // Checks that the tool really wrote the layout the case is about; otherwise a different
    // default would leave that layout untested while the pixels still matched.
    ASSERT_EQ(file[3], c.bits);
    ASSERT_EQ(file[65], c.planes);
    Image image = DecodePcx(file);
    ExpectSamePixels(image, source);
    // More than 8 bits in total means true colour, where no palette may be reported and
    // DeclaredPalette does not apply.
    if (c.bits * c.planes <= 8) {
      EXPECT_EQ(image.palette, DeclaredPalette(file)) << "palette order";
      std::vector<Rgb> pillow = PillowPalette(out);
      if (!pillow.empty()) {  // Pillow may give all 16 header entries
        // A 1-bit file has 2 colours here while Pillow may list 16, so only the common leading
        // entries are compared. The min keeps resize from adding entries if Pillow gives fewer.
        pillow.resize(std::min(pillow.size(), image.palette.size()));
        EXPECT_EQ(image.palette, pillow) << "Pillow's palette";
      }
    } else {
      EXPECT_FALSE(image.IsPaletted());
    }
  }
}

// --- Hand-built files ---

struct PcxParts {
  // The cases below fill this struct by position, so adding or moving a member shifts the meaning
  // of each of their lists.
  std::uint8_t version = 5;
  std::uint8_t encoding = 1;
  std::uint8_t bits = 8;
  std::uint8_t planes = 1;
  // The window's limits are inclusive: xMin 10 and xMax 11 make a picture 2 pixels wide.
  std::uint16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  // Counts one plane of one scan line, so a 24-bit line holds three times as many bytes.
  std::uint16_t bytesPerLine = 0;
  std::vector<Rgb> headerPalette;              // up to 16
  // Copied as it stands, so with encoding 1 it must already be run-length coded.
  std::vector<std::uint8_t> data;              // the image data at 128
  // Without a value nothing is appended; an empty vector would still append the 0x0C.
  std::optional<std::vector<Rgb>> vgaPalette;  // 0x0C and 256 colours after the data
};

// Low byte first; bits above the lowest 16 are dropped.
void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::uint8_t>(value), bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Nothing is checked or corrected, so header and data may contradict each other, which the hostile
// cases rely on. The header palette must keep to 16 entries: they fill bytes 16 to 63, and more
// would run into the fields behind them.
std::vector<std::uint8_t> BuildPcx(const PcxParts& p) {
  std::vector<std::uint8_t> bytes(128, 0);
  bytes[0] = 0x0A, bytes[1] = p.version, bytes[2] = p.encoding, bytes[3] = p.bits;
  Put16(bytes, 4, p.xMin), Put16(bytes, 6, p.yMin), Put16(bytes, 8, p.xMax), Put16(bytes, 10, p.yMax);
  for (std::size_t i = 0; i < p.headerPalette.size(); ++i) {
    bytes[16 + 3 * i] = p.headerPalette[i].red;
    bytes[17 + 3 * i] = p.headerPalette[i].green;
    bytes[18 + 3 * i] = p.headerPalette[i].blue;
  }
  bytes[65] = p.planes;
  Put16(bytes, 66, p.bytesPerLine);
  Put16(bytes, 68, 1);
  bytes.insert(bytes.end(), p.data.begin(), p.data.end());
  if (p.vgaPalette) {
    bytes.push_back(0x0C);
    for (Rgb c : *p.vgaPalette) bytes.insert(bytes.end(), {c.red, c.green, c.blue});
  }
  return bytes;
}

using testing::DuplicatedPalette;
using testing::kBlue;
using testing::kGreen;
using testing::kGrey;
using testing::kRed;

std::vector<Rgb> SixteenColours() {
  std::vector<Rgb> palette;
  // The largest index gives red 240 and green 120, so nothing wraps and all 16 colours differ.
  for (int i = 0; i < 16; ++i) palette.push_back(Rgb{std::uint8_t(16 * i), std::uint8_t(255 - 9 * i), 77});
  return palette;
}

struct HandCase {
  const char* name;
  PcxParts parts;
  Image want;
};

std::vector<HandCase> HandCases() {
  std::vector<Rgb> four{kRed, kGreen, kBlue, kGrey};
  std::vector<Rgb> sixteen = SixteenColours();
  // In the 2-bit case 0x1B is 00 01 10 11, the pixels 0 1 2 3. In the EGA case the planes follow
  // one another, 2 bytes each, lowest bit first: pixel 0 is set in planes 1 and 3, giving 2 + 8 =
  // 10, and pixel 1 in planes 0 and 2, giving 5. In the 24-bit case the run 0xC4 fills green and
  // blue at once. The last case has one data byte more than its 4-byte line before the palette,
  // which must not disturb the reading.
  return {
      // Row 0: 0 1 2 3 | 2, row 1: 3 3 3 3 | 0; 0xFF needs a run of one.
      {"2-bit CGA-style, 4 colours from the header",
       {5, 1, 2, 1, 0, 0, 4, 1, 2, four, {0x1B, 0x80, 0xC1, 0xFF, 0x00}, {}},
       Image{5, 2, four, {0, 1, 2, 3, 2, 3, 3, 3, 3, 0}}},
      {"4-bit uncompressed",
       {5, 0, 4, 1, 0, 0, 2, 0, 2, sixteen, {0x1F, 0xA0}, {}},
       Image{3, 1, sixteen, {1, 15, 10}}},
      {"EGA 4 planes, version 0",
       {0, 1, 1, 4, 0, 0, 1, 0, 2, sixteen, {0x40, 0, 0x80, 0, 0x40, 0, 0x80, 0}, {}},
       Image{2, 1, sixteen, {10, 5}}},
      {"1-bit without header colours is black and white",
       {3, 1, 1, 1, 0, 0, 2, 0, 2, {}, {0xA0, 0}, {}},
       Image{3, 1, {Rgb{0, 0, 0}, Rgb{255, 255, 255}}, {1, 0, 1}}},
      {"24-bit run across planes inside a scan line",
       {5, 1, 8, 3, 0, 0, 1, 0, 2, {}, {0xC2, 0xFF, 0xC4, 0}, {}},
       Image{2, 1, {}, {255, 0, 0, 255, 0, 0}}},
      {"window not at the origin",
       {5, 1, 8, 1, 10, 20, 11, 20, 2, {}, {0xC2, 3}, DuplicatedPalette()},
       Image{2, 1, DuplicatedPalette(), {3, 3}}},
      {"8-bit palette of 256 with duplicates kept in order",
       {5, 1, 8, 1, 0, 0, 2, 0, 4, {}, {4, 9, 0xC1, 0xFE, 0, 0}, DuplicatedPalette()},
       Image{3, 1, DuplicatedPalette(), {4, 9, 254}}},
  };
}

TEST(PcxDecode, ReadsHandBuiltVariants) {
  for (const HandCase& c : HandCases()) {
    SCOPED_TRACE(c.name);
    Image image = DecodePcx(BuildPcx(c.parts));
    EXPECT_EQ(image.width, c.want.width);
    EXPECT_EQ(image.height, c.want.height);
    EXPECT_EQ(image.palette, c.want.palette);
    // Compares the indices themselves, since with duplicate colours a wrong index could still show
    // the right colour.
    EXPECT_EQ(image.pixels, c.want.pixels);
  }
}

// --- What we write ---

Image PalettedPicture(std::vector<Rgb> palette) {
  Image image{13, 7, std::move(palette), {}};
  // The column is i % 13. With 200 or 256 colours the first nine columns hold 199, a value that
  // needs a count byte even when it stands alone; with 5 colours they hold 199 % 5 = 4. The
  // palette must not be empty, as its size is the divisor.
  for (int i = 0; i < 13 * 7; ++i) {
    // Runs of 9 and, with enough colours, values of 0xC0 and above.
    image.pixels.push_back(
        static_cast<std::uint8_t>(i % 13 < 9 ? 0xC7 % image.palette.size() : (i * 5) % image.palette.size()));
  }
  return image;
}

// Decodes a whole file's run-length data with lines of lineBytes each, expecting no run to cross a line.
std::vector<std::uint8_t> DecodeRunsOfLines(const std::vector<std::uint8_t>& file, std::size_t lineBytes,
                                            std::size_t lines, std::size_t& end) {
  std::vector<std::uint8_t> out;
  std::size_t at = 128;
  while (out.size() < lineBytes * lines && at < file.size()) {
    std::size_t count = 1;
    // A byte of 0xC0 or more is a count in its low six bits, followed by the value: 0xC9 0xC7 is
    // nine times 199. A smaller byte stands for itself once.
    if (file[at] >= 0xC0) count = file[at++] & 0x3F;
    // Bytes left in the current scan line; at the start of a line this is the whole lineBytes.
    std::size_t room = lineBytes - out.size() % lineBytes;
    EXPECT_LE(count, room) << "run at offset " << at << " crosses a scan line";
    out.insert(out.end(), count, file[at++]);
  }
  // The first offset behind the run data, where the callers expect the palette marker or the end
  // of the file. If the data stop early, out is too short and the callers' size check fails.
  end = at;
  return out;
}

std::uint32_t Le16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8);
}

TEST(PcxEncode, PalettedImageIsAn8BitFileWith256ColoursAtTheEnd) {
  std::vector<Rgb> palette = DuplicatedPalette();
  // Fewer than 256 colours, so the padding of the palette in the file is tested too.
  palette.resize(200);
  Image image = PalettedPicture(palette);
  std::vector<std::uint8_t> file = EncodePcx(image);
  struct Field {
    std::size_t at;
    int size;
    std::uint32_t value;
  };
  // The window limits are inclusive, so 13 x 7 pixels give 12 and 6. The line length is 14 because
  // 13 is rounded up to an even number.
  for (Field f : {Field{0, 1, 0x0A},
                  {1, 1, 5},
                  {2, 1, 1},
                  {3, 1, 8},
                  {4, 2, 0},
                  {6, 2, 0},
                  {8, 2, 12},
                  {10, 2, 6},
                  {12, 2, 72},
                  {14, 2, 72},
                  {65, 1, 1},
                  {66, 2, 14},
                  {68, 2, 1}}) {
    EXPECT_EQ(f.size == 2 ? Le16(file, f.at) : file[f.at], f.value) << "offset " << f.at;
  }
  std::size_t end = 0;
  std::vector<std::uint8_t> lines = DecodeRunsOfLines(file, 14, 7, end);
  ASSERT_EQ(lines.size(), 14u * 7);
  for (int y = 0; y < 7; ++y) {
    // Compares 13 of each line's 14 bytes; the last one is padding and may hold anything.
    EXPECT_TRUE(
        std::equal(lines.begin() + 14 * y, lines.begin() + 14 * y + 13, image.pixels.begin() + 13 * y));
  }
  // 769 is the marker byte and 256 * 3 colour bytes, which must follow the runs directly and end
  // the file.
  ASSERT_EQ(file.size(), end + 769);
  EXPECT_EQ(file[end], 0x0C);
  for (std::size_t i = 0; i < 256; ++i) {
    // Entries 200 to 255 were not given by the image and must be written as Rgb{}.
    Rgb want = i < image.palette.size() ? image.palette[i] : Rgb{};
    EXPECT_EQ((Rgb{file[end + 1 + 3 * i], file[end + 2 + 3 * i], file[end + 3 + 3 * i]}), want)
        << "colour " << i;
  }
}

TEST(PcxEncode, TrueColourImageIsThreePlanesWithoutPalette) {
  Image image = TestPicture(8);
  std::vector<std::uint8_t> file = EncodePcx(image);
  EXPECT_EQ(file[3], 8);
  EXPECT_EQ(file[65], 3);
  EXPECT_EQ(Le16(file, 66), 14u);
  std::size_t end = 0;
  // A scan line is all three planes together, 42 bytes, so a run may pass from one plane to the
  // next but not into the next line.
  std::vector<std::uint8_t> lines = DecodeRunsOfLines(file, 3 * 14, 7, end);
  EXPECT_EQ(end, file.size());
  ASSERT_EQ(lines.size(), 3u * 14 * 7);
  // The last line starts at 6 * 42 = 252 and its planes are 14 bytes apart, so column 12 has its
  // red, green and blue at 264, 278 and 292.
  Rgb bottomRight{lines[6 * 42 + 12], lines[6 * 42 + 14 + 12], lines[6 * 42 + 28 + 12]};
  EXPECT_EQ(bottomRight, image.PixelColor(12, 6));
}

TEST(PcxEncode, ToolsReadBackTheSamePixelsAndPalette) {
  TempDir dir;
  std::vector<Rgb> small{kRed, kGreen, kBlue, kGrey, Rgb{1, 2, 3}};
  for (const Image& image : {PalettedPicture(small), PalettedPicture(DuplicatedPalette()), TestPicture(8)}) {
    SCOPED_TRACE(image.IsPaletted() ? "paletted, " + std::to_string(image.palette.size()) : "true colour");
    std::string path = dir.File("ours.pcx");
    testing::WriteBytes(path, EncodePcx(image));
    std::string ppm = testing::RunOrFail("pcxtoppm " + testing::Quote(path) + " 2>/dev/null");
    ExpectSamePixels(testing::DecodePnm({ppm.begin(), ppm.end()}), image);
    ExpectSamePixels(testing::DecodeWithImageMagick(path), image);
    Image back = DecodePcx(testing::ReadBytes(path));
    // The tools above are only asked for colours. This also catches an encoder that merges
    // duplicate palette entries, which would keep the colours but change the indices.
    EXPECT_EQ(back.pixels, image.pixels);
    if (!image.IsPaletted()) continue;
    std::vector<Rgb> padded = image.palette;
    // An 8-bit file holds 256 colours, so a 5-colour image comes back with 251 added entries.
    padded.resize(256);
    EXPECT_EQ(PillowPalette(path), padded);
    EXPECT_EQ(back.palette, padded);
  }
}

// --- Hostile files ---

PcxParts Valid8Bit() {
  // A 4 x 2 picture, each line one run of 4. The file is 128 + 4 + 769 = 901 bytes long, and the
  // hostile cases change it in as few places as they can.
  return {5, 1, 8, 1, 0, 0, 3, 1, 4, {}, {0xC4, 1, 0xC4, 2}, std::vector<Rgb>(256, kBlue)};
}
// A 2 x 1 picture whose 6 bytes, three planes of 2, are a single run.
PcxParts Valid24Bit() { return {5, 1, 8, 3, 0, 0, 1, 0, 2, {}, {0xC6, 9}, {}}; }

// Takes the parts by value, so a change stays within its own case.
std::vector<std::uint8_t> With(PcxParts parts, const std::function<void(PcxParts&)>& change) {
  change(parts);
  return BuildPcx(parts);
}

std::vector<std::uint8_t> Poked(std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

struct HostileCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* text;  // part of the message
};

std::vector<HostileCase> HostileCases() {
  std::vector<std::uint8_t> valid = BuildPcx(Valid8Bit());
  // The marker is 769 bytes from the end, at offset 132, right behind the image data.
  std::vector<std::uint8_t> noMarker = Poked(valid, valid.size() - 769, 0x0B);
  // Each text names the reason for the refusal. The 1-bit case has 17 pixels, which need 3 bytes,
  // not 2. Dropping the last data byte leaves a count byte directly before the marker, and 0x0C
  // must not be taken as its value. In the size-limit case 8192 bytes do hold 65536 one-bit
  // pixels, so the line length is not what fails.
  return {
      {"empty file", {}, "empty"},
      {"short header", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 60),
       "data ends at offset 60"},
      {"not a PCX file", Poked(valid, 0, 0x0B), "first byte 11"},
      {"not a PCX file, short", {0x42, 0x4D}, "first byte 66"},
      {"version 6", With(Valid8Bit(), [](PcxParts& p) { p.version = 6; }), "version 6"},
      {"encoding 2", With(Valid8Bit(), [](PcxParts& p) { p.encoding = 2; }), "encoding 2"},
      {"xmax below xmin", With(Valid8Bit(), [](PcxParts& p) { p.xMin = 5, p.xMax = 4; }),
       "ends before it starts"},
      {"ymax below ymin", With(Valid8Bit(), [](PcxParts& p) { p.yMin = 5; }), "ends before it starts"},
      {"8-bit line too short", With(Valid8Bit(), [](PcxParts& p) { p.bytesPerLine = 3; }),
       "fewer than the 4"},
      {"1-bit line too short",
       With(Valid8Bit(), [](PcxParts& p) { p.bits = 1, p.xMax = 16, p.bytesPerLine = 2; }),
       "fewer than the 3"},
      {"no bytes per line", With(Valid24Bit(), [](PcxParts& p) { p.bytesPerLine = 0; }), "fewer than"},
      {"8 bits in 2 planes", With(Valid24Bit(), [](PcxParts& p) { p.planes = 2; }),
       "8 bits per pixel in 2 planes"},
      {"1 bit in 5 planes", With(Valid24Bit(), [](PcxParts& p) { p.bits = 1, p.planes = 5; }), "in 5 planes"},
      {"4 bits in 3 planes", With(Valid24Bit(), [](PcxParts& p) { p.bits = 4, p.planes = 3; }),
       "in 3 planes"},
      {"16 bits", With(Valid24Bit(), [](PcxParts& p) { p.bits = 16, p.planes = 1; }),
       "16 bits per pixel in 1 plane"},
      {"no planes", With(Valid24Bit(), [](PcxParts& p) { p.planes = 0; }), "in 0 planes"},
      {"run across scan lines",
       With(Valid8Bit(),
            [](PcxParts& p) {
              // A run of 8 is exactly the whole picture, but it spans two lines of 4, so a check
              // of the total alone would miss it.
              p.data = {0xC8, 1};
            }),
       "crosses the end of scan line 0"},
      {"run across the 24-bit scan line",
       With(Valid24Bit(),
            [](PcxParts& p) {
              // Seven bytes in a line of 6, one more than the three planes hold.
              p.data = {0xC7, 9};
            }),
       "crosses"},
      {"missing palette marker", noMarker, "no 256-colour palette"},
      {"no palette", With(Valid8Bit(), [](PcxParts& p) { p.vgaPalette.reset(); }), "too short"},
      {"short palette", std::vector<std::uint8_t>(valid.begin(), valid.end() - 3), "no 256-colour palette"},
      {"truncated data", With(Valid24Bit(), [](PcxParts& p) { p.yMax = 1; }), "scan line 1"},
      {"data running into the palette", With(Valid8Bit(), [](PcxParts& p) { p.data.resize(3); }),
       "data ends"},
      {"truncated uncompressed data",
       With(Valid24Bit(),
            [](PcxParts& p) {
              // Raw data, so the 3 bytes count as they are, and 2 pixels in 3 planes need 6.
              p.encoding = 0, p.data = {1, 2, 3};
            }),
       "too few for 1 scan lines of 6 bytes"},
      {"large picture, little data",
       With(Valid24Bit(), [](PcxParts& p) { p.xMax = 8191, p.yMax = 8191, p.bytesPerLine = 8192; }),
       "too few"},
      {"beyond the size limit",
       With(Valid24Bit(),
            [](PcxParts& p) { p.bits = 1, p.planes = 1, p.xMax = p.yMax = 65535, p.bytesPerLine = 8192; }),
       "limit"},
  };
}

TEST(PcxDecode, RefusesHostileFilesWithInvalidPicture) {
  for (const HostileCase& c : HostileCases()) {
    std::string text;
    // The number is the same for all cases, so the text is what shows that the file failed for the
    // intended reason.
    EXPECT_EQ(ErrorNumberOf([&] { DecodePcx(c.bytes); }, &text), kErrInvalidPicture) << c.name;
    EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
  }
}

// Files that declare the largest picture that opens and hold less than it: each is refused before the
// picture is allocated, from the header when the data are too short at the largest run length, else once
// the scan lines have been walked.
std::vector<testing::HostileFile> LargePicturesWithoutTheirData() {
  // The picture is 16384 x 8192, 128 MiB of indices. The header and the palette stay valid, so
  // only the data can cause the refusal.
  auto large = [](std::vector<std::uint8_t> data) {
    return With(Valid8Bit(), [&](PcxParts& p) { p.xMax = 16383, p.yMax = 8191, p.bytesPerLine = 16384, p.data = data; });
  };
  // Each scan line in runs of 63 and a last run of 4; the very last run is one too long.
  std::vector<std::uint8_t> lines;
  // 260 runs of 63 give 16380 bytes and the run of 4 completes the 16384. Each line takes 261 * 2
  // = 522 bytes of file.
  for (int y = 0; y < 8192; ++y) {
    for (int run = 0; run < 260; ++run) lines.insert(lines.end(), {0xFF, 7});
    lines.insert(lines.end(), {0xC4, 7});
  }
  // The second byte from the end is the last count byte, at file offset 128 + 8192 * 522 - 2 =
  // 4276350, the offset the message must name.
  lines[lines.size() - 2] = 0xC5;
  // The minimum of 4268032 is 8192 * 521: two bytes cover at most 63, so 16384 bytes need more
  // than 520. The second file has 4276224 bytes of data, passes that minimum and is refused only
  // at its last run.
  return {
      {"two bytes of data", large({0xC1, 0}),
       "2 bytes of image data at offset 128 are too few for 8192 scan lines of 16384 bytes (at least 4268032 needed)"},
      {"a run past the last scan line", large(lines), "run of 5 bytes at offset 4276350 crosses the end of scan line 8191"},
  };
}

TEST(PcxDecode, LargePicturesWithoutTheirDataAreRefusedBeforeTheyAreAllocated) {
  for (const testing::HostileFile& c : LargePicturesWithoutTheirData()) {
    std::string text;
    EXPECT_EQ(ErrorNumberOf([&] { DecodePcx(c.bytes); }, &text), kErrInvalidPicture) << c.name;
    EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
  }
  // The loop above shows the error and its text, but not whether memory was taken first, so the
  // same files also go through this helper.
  testing::ExpectRefusedCheaplyByTheBatch(LargePicturesWithoutTheirData(), "large.pcx");
}

}  // namespace
}  // namespace vitrello
