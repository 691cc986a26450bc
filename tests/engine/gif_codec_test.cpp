// SPDX-License-Identifier: GPL-3.0-or-later
// The GIF codec against ImageMagick, netpbm, gifsicle and Pillow, its fixed output layout, and hostile files.
#include "codecs/gif_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/runtime_error.h"
#include "tests/support/hand_gif.h"
#include "tests/support/hostile_files.h"
#include "tests/support/test_files.h"

namespace vitrello {
namespace {

using testing::DecodeWithImageMagick;
using testing::EncodePpm;
using testing::HandGif;
using testing::kImageMagick;
using testing::kPython;
using testing::Quote;
using testing::ReadBytes;
using testing::RunOrFail;
using testing::TempDir;
using testing::ToTrueColor;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

// Header fields of a GIF file.
constexpr std::size_t kPackedOffset = 10;        // screen descriptor flags: global table, its size
constexpr std::size_t kBackgroundOffset = 11;    // background colour index
constexpr std::size_t kGlobalTableOffset = 13;   // the global colour table, 3 bytes per entry
// Holds only while the encoder writes a 256-entry global table and no extension before the image.
constexpr std::size_t kWrittenImageOffset = 781;  // 13 + 256 x 3: our image descriptor

// A paletted picture with `colors` entries, each used, in a pattern that differs from row to row.
Image PalettedPicture(int width, int height, int colors, unsigned seed = 1) {
  // The generator's sequence is fixed by the C++ standard, so a seed gives the same colours on
  // every run and platform.
  std::mt19937 random(seed);
  Image image;
  image.width = width;
  image.height = height;
  for (int i = 0; i < colors; ++i) {
    image.palette.push_back(Rgb{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                static_cast<std::uint8_t>(random())});
  }
  for (int y = 0; y < height; ++y) {
    // Along row y the index grows by 3 + y a pixel, modulo `colors`, so neighbouring rows do not
    // repeat each other and a row read from the wrong place shows.
    for (int x = 0; x < width; ++x) image.pixels.push_back(static_cast<std::uint8_t>((x * 3 + y * 5 + x * y) % colors));
  }
  // The first pixels count 0, 1, 2 and so on, which makes each entry used if the picture has at
  // least `colors` pixels; 13 x 7 gives 91, enough for 20. A smaller picture stops at its last
  // pixel.
  for (int i = 0; i < colors && i < width * height; ++i) image.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  return image;
}

// The global colour table as the file's bytes hold it.
std::vector<Rgb> GlobalTable(const Bytes& file) {
  std::vector<Rgb> table;
  // The top bit of the flags says whether there is a global table; without it the result is empty.
  // The file must reach the table's end, for the reads below are not checked.
  if (!(file[kPackedOffset] & 0x80)) return table;
  // The low three bits hold n for 2^(n+1) entries: flags 0xF7 give n = 7 and 2 << 7 = 256 entries.
  std::size_t entries = std::size_t{2} << (file[kPackedOffset] & 7);
  for (std::size_t i = 0; i < entries; ++i) {
    std::size_t at = kGlobalTableOffset + 3 * i;
    table.push_back(Rgb{file[at], file[at + 1], file[at + 2]});
  }
  return table;
}

// The command line with IN and OUT replaced by the quoted paths.
std::string FillIn(std::string command, const std::string& in, const std::string& out) {
  // Tokens are matched as plain capitals anywhere, so a command may hold IN and OUT only where a
  // path belongs, and the input path must not contain OUT, which is replaced second. OUT.tmp.gif
  // becomes the quoted path with .tmp.gif joined on by the shell.
  for (auto [token, path] : {std::pair<std::string, std::string>{"IN", in}, {"OUT", out}}) {
    for (std::size_t at = command.find(token); at != std::string::npos; at = command.find(token, at)) {
      command.replace(at, token.size(), Quote(path));
      // The search goes on behind the inserted path; a path that itself contains the token would
      // otherwise be replaced without end.
      at += Quote(path).size();
    }
  }
  return command;
}

// Gives the text of the error that decoding raises, after checking its number. If decoding
// succeeds it records a failure and returns an empty text, so a caller looking for a message fails
// too. ADD_FAILURE is used because FAIL returns no value and cannot stand in a function that
// returns a string.
std::string InvalidPictureText(const Bytes& file) {
  try {
    DecodeGif(file);
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.Number(), kErrInvalidPicture) << error.Text();
    return error.Text();
  }
  ADD_FAILURE() << "decoded without an error";
  return {};
}

TEST(GifDecode, ReadsFilesOfOtherToolsWithTheirTableInOrder) {
  struct Case {
    const char* name;
    std::string command;  // IN and OUT stand for the files
    int colors;
  };
  const std::string im = kImageMagick;
  const std::vector<Case> cases{
      {"ImageMagick 89a", im + " IN OUT", 20},
      {"ImageMagick interlaced", im + " IN -interlace GIF OUT", 20},
      {"netpbm 87a", "pamtogif IN > OUT 2>/dev/null", 20},
      {"gifsicle interlaced", im + " IN OUT.tmp.gif && gifsicle -i OUT.tmp.gif -o OUT", 20},
      {"two colours", "pamtogif IN > OUT 2>/dev/null", 2},
      {"256 colours", "pamtogif IN > OUT 2>/dev/null", 256},
      {"animation", im + " -delay 10 IN IN.second.ppm OUT", 20},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 256 colours need 16 x 16 = 256 pixels for each entry to occur once; the others fit in 13 x
    // 7.
    Image picture = PalettedPicture(c.colors == 256 ? 16 : 13, c.colors == 256 ? 16 : 7, c.colors);
    std::string in = dir.File("in.ppm");
    std::string out = dir.File("out.gif");
    WriteBytes(in, EncodePpm(picture));
    // Only the animation command reads this second picture. It has the same size but other
    // colours, so a decoder that returned the later frame would fail the pixel comparison.
    WriteBytes(in + ".second.ppm", EncodePpm(PalettedPicture(13, 7, 20, 99)));
    RunOrFail(FillIn(c.command, in, out));
    Bytes file = ReadBytes(out);
    Image decoded = DecodeGif(file);
    // Compared with the file's raw table, since a tool may order or pad the entries its own way:
    // table sizes are powers of two, so 20 colours leave unused entries that must be kept.
    EXPECT_EQ(decoded.palette, GlobalTable(file));
    Image expected = DecodeWithImageMagick(out);
    ASSERT_EQ(decoded.width, expected.width);
    ASSERT_EQ(decoded.height, expected.height);
    // Colours are compared here, not indices, because the tool that wrote the file may have
    // renumbered them.
    EXPECT_EQ(ToTrueColor(decoded).pixels, expected.pixels);
    EXPECT_EQ(ToTrueColor(decoded).pixels, ToTrueColor(picture).pixels);
  }
}

// Pillow decodes the frame's indices (it fills the rest with 0); the rest must be the background index
// that the file's screen descriptor names.
TEST(GifDecode, FillsTheScreenOutsideTheFrameWithTheBackground) {
  TempDir dir;
  Image picture = PalettedPicture(13, 7, 20);
  WriteBytes(dir.File("in.ppm"), EncodePpm(picture));
  std::string framed = dir.File("framed.gif");
  RunOrFail(std::string(kImageMagick) + " " + Quote(dir.File("in.ppm")) + " " + Quote(dir.File("in.gif")));
  Rgb background = picture.palette[5];
  // A hash sign, six hex digits and the terminating zero make exactly 8.
  char color[8];
  std::snprintf(color, sizeof color, "#%02x%02x%02x", background.red, background.green, background.blue);
  // The 13 x 7 picture goes at 3,2 on a 20 x 12 screen and so covers columns 3 to 15 and rows 2 to
  // 8, the bounds that `inside` tests below.
  RunOrFail("gifsicle -S 20x12 -p 3,2 -B '" + std::string(color) + "' " + Quote(dir.File("in.gif")) + " -o " +
            Quote(framed));
  Bytes file = ReadBytes(framed);
  std::uint8_t backgroundIndex = file[kBackgroundOffset];
  // With a background index of 0, a decoder that merely filled the rest with zeros would pass
  // unnoticed.
  ASSERT_NE(backgroundIndex, 0);
  Image decoded = DecodeGif(file);
  ASSERT_EQ(decoded.width, 20);
  ASSERT_EQ(decoded.height, 12);
  std::string indices = RunOrFail(std::string(kPython) +
                                  " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                  "sys.stdout.buffer.write(bytes(im.getdata()))' " + Quote(framed));
  ASSERT_EQ(indices.size(), 240u);
  Image frame = DecodeWithImageMagick(framed);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 20; ++x) {
      std::size_t at = static_cast<std::size_t>(y * 20 + x);
      bool inside = x >= 3 && x < 16 && y >= 2 && y < 9;
      if (!inside) {
        EXPECT_EQ(decoded.pixels[at], backgroundIndex) << x << ", " << y;
        continue;
      }
      EXPECT_EQ(decoded.pixels[at], static_cast<std::uint8_t>(indices[at])) << x << ", " << y;
      // ImageMagick's picture is the frame alone, with its own origin, hence the shift by 3 and 2.
      EXPECT_EQ(decoded.PixelColor(x, y), frame.PixelColor(x - 3, y - 2)) << x << ", " << y;
    }
  }
}

// Builds the file by rearranging one from ImageMagick: header, a 2-entry global table, the image
// descriptor, the old global table as local one, then the untouched image data. The picture must
// come out the same, which it cannot if the decoder takes the global table.
TEST(GifDecode, TakesTheLocalTableOfTheFirstImage) {
  TempDir dir;
  Image picture = PalettedPicture(13, 7, 32);
  WriteBytes(dir.File("in.ppm"), EncodePpm(picture));
  RunOrFail(std::string(kImageMagick) + " " + Quote(dir.File("in.ppm")) + " " + Quote(dir.File("in.gif")));
  Bytes global = ReadBytes(dir.File("in.gif"));
  std::vector<Rgb> table = GlobalTable(global);
  ASSERT_EQ(table.size(), 32u);
  // Move the global table behind the image descriptor, and leave a 2-entry global table in its place.
  std::size_t tableEnd = kGlobalTableOffset + 3 * table.size();
  // The walk starts behind the table, at 13 + 3 x 32 = 109, and steps over extensions of one data
  // block: a graphic control takes 3 + 4 + 1 = 8 bytes. Extensions before the image are left out
  // of the new file.
  std::size_t descriptor = tableEnd;
  while (global[descriptor] != 0x2C) descriptor += 3 + global[descriptor + 2] + 1;  // skip extensions
  // The image must not have a local table yet, or its data would not start right behind the
  // 10-byte descriptor.
  ASSERT_EQ(global[descriptor + 9] & 0x80, 0);
  Bytes local(global.begin(), global.begin() + kGlobalTableOffset);
  // Size bits of 0 mean 2 entries, matching the 6 bytes added next; the bit that announces a
  // global table stays set.
  local[kPackedOffset] = static_cast<std::uint8_t>((local[kPackedOffset] & 0xF8) | 0);
  local.insert(local.end(), {1, 2, 3, 4, 5, 6});
  local.insert(local.end(), global.begin() + static_cast<std::ptrdiff_t>(descriptor),
               global.begin() + static_cast<std::ptrdiff_t>(descriptor + 10));
  // The descriptor's flags are its last byte, so this has to happen before the table is appended.
  // It announces a local table and copies the size bits of the old global one.
  local.back() = static_cast<std::uint8_t>(local.back() | 0x80 | (global[kPackedOffset] & 7));
  local.insert(local.end(), global.begin() + kGlobalTableOffset, global.begin() + static_cast<std::ptrdiff_t>(tableEnd));
  local.insert(local.end(), global.begin() + static_cast<std::ptrdiff_t>(descriptor + 10), global.end());
  WriteBytes(dir.File("local.gif"), local);

  Image decoded = DecodeGif(local);
  EXPECT_EQ(decoded.palette, table);
  EXPECT_EQ(ToTrueColor(decoded).pixels, DecodeWithImageMagick(dir.File("local.gif")).pixels);
  EXPECT_EQ(ToTrueColor(decoded).pixels, ToTrueColor(picture).pixels);
}

TEST(GifDecode, HandBuiltStreams) {
  struct Case {
    const char* name;
    HandGif gif;
    Bytes pixels;
    std::size_t paletteSize;
  };
  // With code size 2, code 4 clears, 5 ends and 6 is the first free entry. In {4, 1, 6, 0, 5},
  // code 6 is read before it is complete and stands for the previous string plus its own first
  // pixel, 1 1, giving 1 1 1 0. After a clear code 6 is free again, so in the third case it
  // becomes 2 2. A background index outside the table fills with 0.
  const std::vector<Case> cases{
      {"literals", {.codes = {4, 0, 1, 2, 3, 5}}, {0, 1, 2, 3}, 4},
      {"a code defined by the code itself", {.codes = {4, 1, 6, 0, 5}}, {1, 1, 1, 0}, 4},
      {"clear codes between", {.codes = {4, 3, 4, 4, 2, 6, 5}}, {3, 2, 2, 2}, 4},
      {"no end code, no data end", {.codes = {4, 0, 1, 2, 3}, .endData = false}, {0, 1, 2, 3}, 4},
      {"background index outside the table", {.screenWidth = 6, .background = 9, .codes = {4, 0, 1, 2, 3, 5}},
       {0, 1, 2, 3, 0, 0}, 4},
      {"background index", {.screenWidth = 5, .background = 2, .left = 1, .codes = {4, 0, 1, 2, 3, 5}},
       {2, 0, 1, 2, 3}, 4},
      {"local table", {.globalEntries = 0, .localEntries = 8, .codeSize = 3, .codes = {8, 7, 6, 5, 4, 9}},
       {7, 6, 5, 4}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image decoded = DecodeGif(c.gif.Build());
    EXPECT_EQ(decoded.pixels, c.pixels);
    // The size tells which table was taken: 8 entries can only be the local one.
    EXPECT_EQ(decoded.palette.size(), c.paletteSize);
  }
}

TEST(GifDecode, RefusesHostileFiles) {
  HandGif good{.codes = {4, 0, 1, 2, 3, 5}};
  Bytes valid = good.Build();
  auto cut = [&](std::size_t length) { return Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length)); };
  // Each change is made to a fresh copy of the good file's description, so a case has one thing
  // wrong and the rest is built to match.
  auto with = [&](auto change) {
    HandGif gif = good;
    change(gif);
    return gif.Build();
  };
  Bytes unknownBlock = valid;
  // The 4-entry table takes 12 bytes, so this is the first byte of the image descriptor. 0x99 is
  // the 153 named in the expected message.
  unknownBlock[kGlobalTableOffset + 12] = 0x99;
  Bytes noImage(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(kGlobalTableOffset + 12));
  noImage.push_back(0x3B);
  Bytes bigCodeSize = valid;
  // The code size follows the 10-byte descriptor, at 13 + 12 + 10 = 35, the position the message
  // gives. Only this byte is changed, so the codes stay as they were packed.
  bigCodeSize[kGlobalTableOffset + 12 + 10] = 12;

  struct Case {
    const char* name;
    Bytes file;
    const char* text;  // part of the message
  };
  // Some LZW cases in numbers: after {4, 0} the next free code is 6, so 7 is refused; right after
  // a clear code even 6 has no previous string to build on; code size 3 allows indices up to 7,
  // but the table has 4 entries; {4, 0, 1, 5} ends after 2 of 4 pixels.
  const std::vector<Case> cases{
      {"not a GIF", {'B', 'M', 0, 0, 0, 0, 0, 0}, "not a GIF file"},
      {"empty", {}, "not a GIF file"},
      {"cut in the screen descriptor", cut(9), "ends"},
      {"cut in the global table", cut(kGlobalTableOffset + 5), "ends"},
      {"cut in the image descriptor", cut(kGlobalTableOffset + 12 + 4), "ends"},
      {"cut in the image data", cut(valid.size() - 3), "ends"},
      {"no image", noImage, "without an image"},
      {"unknown block", unknownBlock, "unknown block type 153"},
      {"width 0", with([](HandGif& g) { g.width = 0; }), "0 x 1"},
      {"height 0", with([](HandGif& g) { g.height = 0; }), "4 x 0"},
      {"screen height 0", with([](HandGif& g) { g.screenHeight = 0; }), "no pixels"},
      {"frame past the screen", with([](HandGif& g) { g.left = 1; }), "past the logical screen"},
      {"frame below the screen", with([](HandGif& g) { g.top = 1; }), "past the logical screen"},
      {"screen beyond the pixel limit",
       with([](HandGif& g) { g.screenWidth = g.screenHeight = 65535; }), "exceeds the limit"},
      {"LZW code past the table", with([](HandGif& g) { g.codes = {4, 0, 7, 5}; }), "LZW code 7"},
      {"a table code right after a clear code", with([](HandGif& g) { g.codes = {4, 6, 5}; }), "LZW code 6"},
      {"index past the colour table",
       with([](HandGif& g) { g.codeSize = 3; g.codes = {8, 0, 5, 1, 2, 9}; }), "index 5, past the colour table of 4"},
      {"end code before the last pixel", with([](HandGif& g) { g.codes = {4, 0, 1, 5}; }), "after 2 of 4 pixels"},
      {"data blocks end before the last pixel", with([](HandGif& g) { g.codes = {4, 0}; }), "of 4 pixels"},
      {"LZW minimum code size 12", bigCodeSize, "code size 12 at byte 35 is above 11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second decoding runs only if the check fails, to show the message that was found.
    EXPECT_NE(InvalidPictureText(c.file).find(c.text), std::string::npos) << InvalidPictureText(c.file);
  }
}

// Small files whose first image is the largest picture that opens and whose LZW data hold little of it:
// each is refused before the picture is allocated, for LZW gives at most 4096 pixels for a 12-bit code.
std::vector<testing::HostileFile> LargePicturesWithoutTheirData() {
  auto large = [](std::vector<int> codes) {
    return HandGif{.screenWidth = 16384, .screenHeight = 8192, .width = 16384, .height = 8192, .codes = std::move(codes)}
        .Build();
  };
  // Three 3-bit codes make 9 bits, so 2 bytes; a clear code alone fits in 1. At 4096 pixels for 12
  // bits a byte gives at most 2730, so 2 bytes reach 5460 of the 134217728 pixels.
  return {
      {"one pixel's data", large({4, 0, 5}),
       "the first image's 2 bytes of LZW data cannot hold its 16384 x 8192 pixels (LZW gives at most 2730 pixels a "
       "byte)"},
      {"a clear code alone", large({4}), "the first image's 1 bytes of LZW data cannot hold its 16384 x 8192 pixels"},
  };
}

// The loop checks only the wording, which a refusal after the allocation would satisfy as well.
TEST(GifDecode, LargePicturesWithoutTheirDataAreRefusedBeforeTheyAreAllocated) {
  for (const testing::HostileFile& c : LargePicturesWithoutTheirData()) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(InvalidPictureText(c.bytes).find(c.text), std::string::npos) << InvalidPictureText(c.bytes);
  }
  testing::ExpectRefusedCheaplyByTheBatch(LargePicturesWithoutTheirData(), "large.gif");
}

// A first image smaller than the screen is complete: the screen around it is the background colour.
TEST(GifDecode, AScreenAroundASmallFirstImageIsItsBackground) {
  // The screen is as large as in the refused files and the data as short, but the data have to
  // fill only the 1 x 1 frame.
  Image decoded = DecodeGif(HandGif{.screenWidth = 16384, .screenHeight = 8192, .background = 2, .left = 9,
                                    .top = 7, .width = 1, .height = 1, .codes = {4, 1, 5}}
                                .Build());
  ASSERT_EQ(decoded.width, 16384);
  ASSERT_EQ(decoded.height, 8192);
  EXPECT_EQ(decoded.pixels[7 * 16384 + 9], 1);
  // The single drawn pixel has index 1, so the background's 2 must be counted at all the others.
  EXPECT_EQ(std::count(decoded.pixels.begin(), decoded.pixels.end(), 2), 16384 * 8192 - 1);
}

TEST(GifEncode, WritesGif87aWithA256EntryTableThatOtherToolsRead) {
  TempDir dir;
  Image picture = PalettedPicture(13, 7, 20);
  Bytes file = EncodeGif(picture);
  // Stops the test before the fixed offsets below are read from too short a file.
  ASSERT_GT(file.size(), kWrittenImageOffset);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
  // In bits 1 111 0 111: a global table, 8 bits a colour, not sorted, 2 << 7 = 256 entries.
  EXPECT_EQ(file[kPackedOffset], 0xF7);
  // An image descriptor at this very place shows that no extension comes before it.
  EXPECT_EQ(file[kWrittenImageOffset], 0x2C);
  EXPECT_EQ(file.back(), 0x3B);
  std::vector<Rgb> table = GlobalTable(file);
  ASSERT_EQ(table.size(), 256u);
  EXPECT_TRUE(std::equal(picture.palette.begin(), picture.palette.end(), table.begin()));
  // The 20 colours keep their places at the front and the other 236 entries are filled with
  // default colours.
  EXPECT_TRUE(std::all_of(table.begin() + 20, table.end(), [](Rgb c) { return c == Rgb{}; }));

  std::string path = dir.File("ours.gif");
  WriteBytes(path, file);
  EXPECT_EQ(DecodeWithImageMagick(path).pixels, ToTrueColor(picture).pixels);
  std::string info = RunOrFail("gifsicle --info " + Quote(path));
  EXPECT_NE(info.find("logical screen 13x7"), std::string::npos) << info;
  EXPECT_NE(info.find("global color table [256]"), std::string::npos) << info;
  EXPECT_EQ(info.find("local color table"), std::string::npos) << info;
  // Pillow gives the table's 768 bytes and then the 91 indices, so this also checks the numbering,
  // which a comparison of colours would miss.
  std::string pillow = RunOrFail(std::string(kPython) +
                                 " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                 "sys.stdout.buffer.write(bytes(im.getpalette()) + bytes(im.getdata()))' " + Quote(path));
  Bytes expected;
  for (Rgb c : table) expected.insert(expected.end(), {c.red, c.green, c.blue});
  expected.insert(expected.end(), picture.pixels.begin(), picture.pixels.end());
  EXPECT_EQ(Bytes(pillow.begin(), pillow.end()), expected);
}

TEST(GifEncode, KeepsAShuffledDuplicatedPaletteAndEveryIndexThroughARoundTrip) {
  Image picture = PalettedPicture(16, 16, 256, 7);
  // Makes 52 entries equal to entry 3. An encoder that merged equal colours would still show the
  // right picture, but the table or the indices would no longer match.
  for (int i = 0; i < 256; i += 5) picture.palette[static_cast<std::size_t>(i)] = picture.palette[3];
  std::mt19937 random(3);
  std::vector<std::uint8_t> order(256);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  // Sends the indices through a permutation, so that they do not first occur in table order. The
  // result does not depend on which permutation the library's shuffle gives.
  for (std::uint8_t& index : picture.pixels) index = order[index];
  Image once = DecodeGif(EncodeGif(picture));
  EXPECT_EQ(once.palette, picture.palette);
  EXPECT_EQ(once.pixels, picture.pixels);
  // The second trip starts from a decoded image, so anything the decoder leaves different from the
  // original would show in what the encoder writes.
  Image twice = DecodeGif(EncodeGif(once));
  EXPECT_EQ(twice.palette, picture.palette);
  EXPECT_EQ(twice.pixels, picture.pixels);
}

TEST(GifEncode, RefusesTrueColour) {
  Image rgb = ToTrueColor(PalettedPicture(3, 2, 4));
  try {
    EncodeGif(rgb);
    ADD_FAILURE() << "encoded a true-colour image";
  } catch (const RuntimeError& error) {
    // The number is that of an invalid call, not of an invalid picture: the image is sound, but a
    // GIF can hold only indices into a table.
    EXPECT_EQ(error.Number(), kErrInvalidCall);
    EXPECT_NE(error.Text().find("paletted"), std::string::npos) << error.Text();
  }
}

}  // namespace
}  // namespace vitrello
