// SPDX-License-Identifier: GPL-3.0-or-later
// The TIFF codec against ImageMagick, netpbm and Pillow: the layouts it reads, what it writes, and
// hostile files.
#include "codecs/tiff_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/byte_file.h"
#include "base/runtime_error.h"
#include "tests/engine/tiff_test_files.h"
#include "tests/support/hostile_files.h"
#include "tests/support/test_files.h"

namespace vitrello {
namespace {

using testing::DecodeWithImageMagick;
using testing::DecodeWithImageMagickRounded;
using testing::EncodePpm;
using testing::kImageMagick;
using testing::kPython;
using testing::Quote;
using testing::ReadBytes;
using testing::RunOrFail;
using testing::TempDir;
using testing::ToTrueColor;
using testing::WriteBytes;
using namespace testing::tiff;

// Pillow's palette of a palette file, `entries` colours long.
std::vector<Rgb> PillowPalette(const std::string& path, std::size_t entries) {
  // Pillow may hand back more entries than the file's bit depth has, so the result is cut to the
  // length the caller expects. It is never padded: a palette that is already shorter stays short
  // and fails the caller's comparison.
  std::vector<Rgb> palette = testing::PillowPalette(path);
  if (palette.size() > entries) palette.resize(entries);
  return palette;
}

// The grey palette expected of a file without a colormap: levels spread evenly from 0 to 255. With
// 16 entries the step is 17, so entry 3 is 51; with 2 entries the levels are 0 and 255. One entry
// would divide by zero, so callers ask for at least two.
std::vector<Rgb> GreyRamp(std::size_t entries, bool whiteIsZero = false) {
  std::vector<Rgb> ramp;
  for (std::size_t i = 0; i < entries; ++i) {
    auto level = static_cast<std::uint8_t>(i * 255 / (entries - 1));
    // Where zero means white the ramp runs downwards: two entries give 255, then 0.
    if (whiteIsZero) level = static_cast<std::uint8_t>(255 - level);
    ramp.push_back(Rgb{level, level, level});
  }
  return ramp;
}

// Decodes a file that must be refused and hands back the message for the caller to check. A wrong
// error number is recorded but does not stop the test, so the text is still returned; an exception
// of another type is not caught here.
std::string InvalidPictureText(const Bytes& file) {
  try {
    DecodeTiff(file);
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.Number(), kErrInvalidPicture) << error.Text();
    return error.Text();
  }
  // The failure must be recorded here, because the empty string returned next would pass a
  // caller's search for an empty text.
  ADD_FAILURE() << "decoded without an error";
  return {};
}

// Each case has another tool write the same small picture in one layout, proves by a tag that the
// layout is really there, then compares our decoding with ImageMagick's decoding of that same
// file. The palette is checked apart from the colours, since a picture can look right with its
// entries moved or its indices expanded.
TEST(TiffDecode, ReadsTheLayoutsOfOtherToolsAsImageMagickDoes) {
  // Where the expected palette comes from: none at all, the file's own colormap as Pillow reads
  // it, or a grey ramp computed here that rises or falls.
  enum class Palette { kNone, kFile, kGrey, kWhiteIsZero };
  struct Case {
    const char* name;
    std::string command;  // IN and OUT stand for the files
    std::uint16_t tag;    // a tag that shows the layout
    std::uint32_t value;
    Palette palette;
    // Zero goes with kNone, so the size check at the end of the loop holds for true colour as
    // well.
    std::size_t paletteSize;
    // The largest difference from ImageMagick's decoding that passes. Cases that leave it out must
    // match exactly; JPEG, CIELab and the Pillow colormap state their own.
    int tolerance = 0;
  };
  const std::string im = std::string(kImageMagick) + " IN ";
  // Goes through an 8-bit PGM beside the output, so the grey levels are already rounded to 8 bits
  // before a case widens or stores them. The second command has its input named here; a case adds
  // only its options and the output.
  const std::string grey8 = im + "-colorspace Gray -depth 8 OUT.pgm && " + kImageMagick + " OUT.pgm ";
  // The value beside each tag is what the tool must have written. For the tiled cases it is a byte
  // count: the 13 x 7 picture fits in one 16 x 16 tile, which uncompressed holds 16 * 16 * 3 = 768
  // bytes, padding included.
  const std::vector<Case> cases{
      {"uncompressed RGB", im + "-compress None OUT", kCompressionTag, 1, Palette::kNone, 0},
      {"LZW", im + "-compress LZW OUT", kCompressionTag, 5, Palette::kNone, 0},
      {"Deflate", im + "-compress Zip OUT", kCompressionTag, 8, Palette::kNone, 0},
      {"PackBits", im + "-compress RLE OUT", kCompressionTag, 32773, Palette::kNone, 0},
      {"JPEG", im + "-compress JPEG -quality 90 OUT", kCompressionTag, 7, Palette::kNone, 0, 1},
      {"tiles", im + "-define tiff:tile-geometry=16x16 OUT", kTileByteCountsTag, 768, Palette::kNone, 0},
      {"16-bit RGB", im + "-depth 16 OUT", kBitsTag, 16, Palette::kNone, 0},
      {"separate planes", im + "-interlace Plane OUT", kPlanarTag, 2, Palette::kNone, 0},
      {"8-bit palette", im + "-type Palette OUT", kBitsTag, 8, Palette::kFile, 256},
      {"8-bit palette in tiles", im + "-type Palette -define tiff:tile-geometry=16x16 OUT", kBitsTag, 8,
       Palette::kFile, 256},
      {"4-bit palette", im + "-colors 16 -type Palette -depth 4 OUT", kBitsTag, 4, Palette::kFile, 16},
      {"1-bit palette", im + "-colors 2 -type Palette -depth 1 OUT", kBitsTag, 1, Palette::kFile, 2},
      {"netpbm 4-bit palette", im + "-colors 12 ppm:- | pamtotiff -indexbits=4 > OUT", kBitsTag, 4, Palette::kFile, 16},
      {"netpbm LZW RGB", "pamtotiff -lzw -truecolor IN > OUT", kCompressionTag, 5, Palette::kNone, 0},
      {"Pillow palette, colormap x 256",
       std::string(kPython) + " -c 'import sys; from PIL import Image; "
                              "Image.open(sys.argv[1]).quantize(20).save(sys.argv[2])' IN OUT",
       kPhotometricTag, 3, Palette::kFile, 256, 1},  // ImageMagick takes level x 256 / 257, cut
      {"8-bit grey", grey8 + "OUT", kBitsTag, 8, Palette::kGrey, 256},
      {"4-bit grey", im + "-colorspace Gray -depth 4 OUT", kBitsTag, 4, Palette::kGrey, 16},
      {"bilevel, Group 4", im + "-type Bilevel -compress Group4 OUT", kPhotometricTag, 0, Palette::kWhiteIsZero, 2},
      {"16-bit grey", grey8 + "-depth 16 OUT", kBitsTag, 16, Palette::kNone, 0},
      {"16-bit grey in tiles", grey8 + "-depth 16 -define tiff:tile-geometry=16x16 OUT", kBitsTag, 16,
       Palette::kNone, 0},
      {"12-bit grey", im + "-colorspace Gray -depth 12 OUT", kBitsTag, 12, Palette::kNone, 0},
      {"16-bit grey, white is zero", grey8 + "-depth 16 OUT && tiffset -s 262 0 OUT", kPhotometricTag, 0,
       Palette::kNone, 0},
      {"32-bit grey", im + "-colorspace Gray -depth 32 OUT", kBitsTag, 32, Palette::kNone, 0},
      {"signed 16-bit grey", im + "-colorspace Gray -depth 16 -define quantum:format=signed OUT", kSampleFormatTag, 2,
       Palette::kNone, 0},
      // ImageMagick reads a negative 8-bit a* or b* one step too high, and 16-bit ones as 257ths.
      {"CIELab, 8 bits", im + "-colorspace Lab -depth 8 OUT", kPhotometricTag, 8, Palette::kNone, 0, 8},
      {"CIELab, 16 bits", im + "-colorspace Lab -depth 16 OUT", kPhotometricTag, 8, Palette::kNone, 0, 3},
      {"BigTIFF", im + "-compress LZW TIFF64:OUT", kCompressionTag, 5, Palette::kNone, 0},
      {"big-endian BigTIFF in tiles, by tiffcp", im + "OUT.classic.tif && tiffcp -8 -B -t -w 16 -l 16 OUT.classic.tif OUT",
       kTileByteCountsTag, 768, Palette::kNone, 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string in = dir.File("in.ppm");
    std::string out = dir.File("out.tif");
    // The width of 13 makes packed rows end inside a byte: at 4 bits a row takes 6.5 bytes and is
    // stored in 7, at 1 bit it takes 13 bits in 2 bytes. A decoder that ran on without skipping
    // the padding would shift each later row.
    WriteBytes(in, EncodePpm(Picture(13, 7, 20)));
    RunOrFail(FillIn(c.command, in, out));
    Bytes file = ReadBytes(out);
    // Without this a tool that fell back to another layout would let the case pass while testing
    // nothing new.
    EXPECT_EQ(TagValue(file, c.tag), c.value);

    Image decoded = DecodeTiff(file);
    // The reference is read from the written file, not from the source picture, because reducing
    // to a palette, turning grey or compressing as JPEG has already changed the colours.
    Image expected = DecodeWithImageMagickRounded(out, "-colorspace sRGB");
    ASSERT_EQ(decoded.width, 13);
    ASSERT_EQ(decoded.height, 7);
    EXPECT_LE(LargestDifference(ToTrueColor(decoded), expected), c.tolerance);
    switch (c.palette) {
      case Palette::kNone:
        EXPECT_FALSE(decoded.IsPaletted());
        break;
      case Palette::kFile:
        EXPECT_EQ(decoded.palette, PillowPalette(out, c.paletteSize));
        break;
      case Palette::kGrey:
        EXPECT_EQ(decoded.palette, GreyRamp(c.paletteSize));
        break;
      case Palette::kWhiteIsZero:
        EXPECT_EQ(decoded.palette, GreyRamp(c.paletteSize, true));
        break;
    }
    // Also catches a Pillow palette shorter than the case asks for, which the comparison above
    // would accept if ours were equally short.
    EXPECT_EQ(decoded.palette.size(), c.paletteSize);
  }
}

// Old writers put 8-bit levels in the 16-bit colormap fields; a map whose entries are all below 256 is
// taken as it is.
TEST(TiffDecode, TakesAColormapOfSmallValuesAsEightBitLevels) {
  // Decodes one palette file twice, before and after its colormap is rewritten in place with small
  // values. Nothing else in the file changes, so both decodings must agree in palette and in
  // indices.
  TempDir dir;
  WriteBytes(dir.File("in.ppm"), EncodePpm(Picture(13, 7, 20)));
  RunOrFail(std::string(kImageMagick) + " " + Quote(dir.File("in.ppm")) + " -type Palette " +
            Quote(dir.File("palette.tif")));
  Bytes file = ReadBytes(dir.File("palette.tif"));
  Image sixteenBit = DecodeTiff(file);
  std::optional<Entry> colormap = FindEntry(file, kColormapTag);
  ASSERT_TRUE(colormap);
  // The last four bytes of a 12-byte directory entry start at offset 8. The colormap's 16-bit
  // values do not fit in them, so they hold the offset of the array instead.
  std::uint32_t mapAt = GetLe32(file, colormap->at + 8);
  for (std::size_t i = 0; i < colormap->count; ++i) {
    // Undoes the widening of 8-bit levels to 16 bits: 200 is stored as 51400, and 51400 / 257 is
    // 200 again. Even 65535 gives 255, so all entries end up below 256, which is the condition for
    // taking the map as it is.
    PutLe16(file, mapAt + 2 * i, static_cast<std::uint16_t>(GetLe16(file, mapAt + 2 * i) / 257));
  }
  Image eightBit = DecodeTiff(file);
  EXPECT_EQ(eightBit.palette, sixteenBit.palette);
  EXPECT_EQ(eightBit.pixels, sixteenBit.pixels);
}

TEST(TiffDecode, RefusesHostileFiles) {
  TempDir dir;
  std::string in = dir.File("in.ppm");
  WriteBytes(in, EncodePpm(Picture(13, 7, 20)));
  RunOrFail(std::string(kImageMagick) + " " + Quote(in) + " -compress None " + Quote(dir.File("plain.tif")));
  RunOrFail(std::string(kImageMagick) + " " + Quote(in) + " -compress LZW " + Quote(dir.File("lzw.tif")));
  RunOrFail(std::string(kImageMagick) + " " + Quote(in) + " -define tiff:tile-geometry=16x16 " +
            Quote(dir.File("tiled.tif")));
  // Pillow puts the directory ahead of the pixel data, which the case cut in the strip data needs:
  // dropping the last 40 bytes then shortens only the strip and leaves the directory readable.
  RunOrFail(std::string(kPython) + " -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])' " +
            Quote(in) + " " + Quote(dir.File("pillow.tif")));
  const Bytes directoryFirst = ReadBytes(dir.File("pillow.tif"));
  // Makes sure of that order; with the directory at the end, the cut would hit it and the case
  // would test another refusal.
  ASSERT_LT(GetLe32(directoryFirst, kFirstIfdOffset), 16u);
  const Bytes plain = ReadBytes(dir.File("plain.tif"));
  const Bytes lzw = ReadBytes(dir.File("lzw.tif"));
  const Bytes tiled = ReadBytes(dir.File("tiled.tif"));
  // Takes the file by value, so each case patches a copy of its own and calls can be nested to
  // change two tags.
  auto with = [](Bytes file, std::uint16_t tag, std::uint32_t value) {
    SetTag(file, tag, value);
    return file;
  };
  auto cut = [](const Bytes& file, std::size_t length) {
    return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
  };
  // ImageMagick writes the strip before the directory here, so keeping ten bytes past the strip's
  // start leaves a header that points to a directory beyond the end.
  std::uint32_t stripAt = TagValue(plain, kStripOffsetsTag);
  Bytes huge = with(with(plain, kWidthTag, 65535), kLengthTag, 65535);

  struct Case {
    const char* name;
    Bytes file;
    const char* text;  // part of the message
  };
  const std::vector<Case> cases{
      {"not a TIFF", {'B', 'M', 0, 0, 0, 0, 0, 0}, "not a TIFF file"},
      {"empty", {}, "not a TIFF file"},
      {"wrong magic number", {'I', 'I', 41, 0, 8, 0, 0, 0}, "not a TIFF file"},
      {"BigTIFF cut in its header", {'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0}, "the file ends inside the BigTIFF header"},
      {"cut in the header", cut(plain, 6), "not a TIFF file"},
      {"directory past the end", cut(plain, stripAt + 10), ""},
      {"cut in the strip data", cut(directoryFirst, directoryFirst.size() - 40), "runs past the end of the file"},
      {"strip byte count past the file", with(plain, kStripByteCountsTag, 100000), "runs past the end of the file"},
      {"strip offset past the file", with(plain, kStripOffsetsTag, 50000), "runs past the end of the file"},
      {"tile byte count past the file", with(tiled, kTileByteCountsTag, 5000), "runs past the end of the file"},
      {"LZW data cut short", with(lzw, kStripByteCountsTag, 12), ""},
      {"beyond the pixel limit", huge, "exceeds the limit"},
      {"zero width", with(plain, kWidthTag, 0), ""},
      {"zero rows per strip and zero length", with(with(plain, kLengthTag, 0), kRowsPerStripTag, 0), ""},
      {"absurd samples per pixel", with(plain, kSamplesTag, 5000), ""},
      {"bits per sample 0", with(plain, kBitsTag, 0), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = InvalidPictureText(c.file);
    // An empty expected text is found in any message, so those cases check only the error number
    // and the prefix below; their wording is left open.
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(text.rfind("Invalid picture: TIFF: ", 0), 0u) << text;
  }
}

// libtiff's messages come as one line, without the name it knows the file by or its own functions' names.
TEST(TiffDecode, LibtiffMessagesAreOneLineInPlainWords) {
  TempDir dir;
  std::string in = dir.File("in.ppm");
  WriteBytes(in, EncodePpm(Picture(64, 48, 20)));
  RunOrFail(std::string(kImageMagick) + " " + Quote(in) + " -compress None " + Quote(dir.File("plain.tif")));
  RunOrFail(std::string(kImageMagick) + " " + Quote(in) + " -compress JPEG " + Quote(dir.File("jpeg.tif")));
  Bytes zeroRows = ReadBytes(dir.File("plain.tif"));
  SetTag(zeroRows, kRowsPerStripTag, 0);
  // The frame header of the JPEG stream inside states 2 x 2 sampling for a file that is not YCbCr.
  Bytes sampling = ReadBytes(dir.File("jpeg.tif"));
  // The marker that opens a baseline JPEG frame header. Counted from it, two bytes of length, one
  // of precision, four of height and width, one of component count and one of component id come
  // first, so the first sampling byte is at 11. Its two halves are the horizontal and vertical
  // factors.
  const std::uint8_t frameMarker[] = {0xFF, 0xC0};
  auto frame = std::search(sampling.begin(), sampling.end(), std::begin(frameMarker), std::end(frameMarker));
  // Must stop the test, since the write below goes through this iterator.
  ASSERT_NE(frame, sampling.end());
  frame[11] = 0x22;  // the first component's sampling factors
  struct Case {
    const char* name;
    Bytes file;
    const char* text;  // the whole message
  };
  const std::vector<Case> cases{
      {"rows per strip 0", zeroRows, "Invalid picture: TIFF: Bad value 0 for \"RowsPerStrip\" tag"},
      {"JPEG sampling factors unlike the tags'", sampling,
       "Invalid picture: TIFF: JPEG data: Improper JPEG sampling factors 2,2. Apparently should be 1,1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InvalidPictureText(c.file), c.text);
  }
}

// Small files that declare the largest picture that opens, whose strips hold little of it: each is
// refused before the picture is allocated, for its data cannot hold it at its compression's largest ratio.
std::vector<testing::HostileFile> LargePicturesWithoutTheirData() {
  TempDir dir;
  std::string in = dir.File("in.ppm");
  WriteBytes(in, EncodePpm(Picture(13, 7, 20)));
  // Makes a genuine small file and then changes only its stated size, so the strip still holds the
  // data of 13 x 7 pixels. The same path serves each call, which is fine because the bytes are
  // read into memory before the next one overwrites it.
  auto large = [&](const std::string& options, const std::string& format = "") {
    std::string path = dir.File("large.tif");
    RunOrFail(std::string(kImageMagick) + " " + Quote(in) + " " + options + " " + format + Quote(path));
    Bytes file = ReadBytes(path);
    SetTag(file, kWidthTag, 16384);
    SetTag(file, kLengthTag, 8192);
    // Puts all rows into one strip, to match the single strip the file has. At 16384 x 8192 there
    // are 134217728 pixels: times 3 bytes gives the 402653184 in the messages, twice that at 16
    // bits, and 1.5 bytes each for 12-bit grey gives 201326592.
    SetTag(file, kRowsPerStripTag, 8192);
    return file;
  };
  // At 1032 to 1, a Deflate strip would need at least 780336 bytes to yield 805306368; the strip
  // of a 13 x 7 picture is far below that. Uncompressed data must be there in full, and 13 * 7 * 3
  // is only 273.
  return {
      {"16-bit RGB in one Deflate strip", large("-depth 16 -compress Zip"),
       "bytes of Deflate data, too few for its 805306368 bytes of samples (Deflate gives at most 1032 bytes a byte)"},
      {"one LZW strip", large("-compress LZW"), "bytes of LZW data, too few for its 402653184 bytes of samples"},
      {"one PackBits strip", large("-compress RLE"), "bytes of PackBits data, too few for its 402653184 bytes"},
      {"one uncompressed strip", large("-compress None"),
       "strip 0 holds 273 bytes of uncompressed data, too few for its 402653184 bytes of samples"},
      {"BigTIFF, one LZW strip", large("-compress LZW", "TIFF64:"),
       "bytes of LZW data, too few for its 402653184 bytes of samples"},
      {"12-bit grey in one LZW strip", large("-colorspace Gray -depth 12 -compress LZW"),
       "bytes of LZW data, too few for its 201326592 bytes of samples"},
      {"16-bit CIELab in one Deflate strip", large("-colorspace Lab -depth 16 -compress Zip"),
       "bytes of Deflate data, too few for its 805306368 bytes of samples"},
  };
}

TEST(TiffDecode, LargePicturesWithoutTheirDataAreRefusedBeforeTheyAreAllocated) {
  for (const testing::HostileFile& c : LargePicturesWithoutTheirData()) {
    SCOPED_TRACE(c.name);
    std::string text = InvalidPictureText(c.bytes);
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
  // The loop above checks the wording of each refusal, which says nothing of its cost; the batch
  // program is given the same files for that.
  testing::ExpectRefusedCheaplyByTheBatch(LargePicturesWithoutTheirData(), "large.tif");
}

// A 16-bit CMYK file opens as the 8-bit one of the same picture does: each ink is rounded to 8 bits
// first (ImageMagick's 8-bit inks differ from those by at most 1).
TEST(TiffDecode, SixteenBitCmykOpensAsEightBitCmykDoes) {
  TempDir dir;
  std::string in = dir.File("in.ppm");
  WriteBytes(in, EncodePpm(Picture(13, 7, 20)));
  // The same picture in the default strips, in four strips of 2, 2, 2 and 1 rows, and in one tile
  // larger than the picture, whose padding must not reach the result.
  for (const char* options : {"", "-define tiff:rows-per-strip=2", "-define tiff:tile-geometry=16x16"}) {
    SCOPED_TRACE(options);
    RunOrFail(std::string(kImageMagick) + " " + Quote(in) + " -colorspace CMYK -depth 8 " + options + " " +
              Quote(dir.File("cmyk8.tif")));
    RunOrFail(std::string(kImageMagick) + " " + Quote(in) + " -colorspace CMYK -depth 16 " + options + " " +
              Quote(dir.File("cmyk16.tif")));
    Bytes sixteen = ReadBytes(dir.File("cmyk16.tif"));
    // Guards against comparing two 8-bit files, or files already turned into RGB, which would
    // agree without any 16-bit ink being read.
    ASSERT_EQ(TagValue(sixteen, kBitsTag), 16u);
    ASSERT_EQ(TagValue(sixteen, kPhotometricTag), 5u);  // separated
    Image eight = DecodeTiff(ReadBytes(dir.File("cmyk8.tif")));
    Image decoded = DecodeTiff(sixteen);
    EXPECT_EQ(decoded.width, 13);
    // The sizes must agree before the loop indexes both pictures with one counter.
    ASSERT_EQ(decoded.pixels.size(), eight.pixels.size());
    for (std::size_t i = 0; i < eight.pixels.size(); ++i) {
      EXPECT_NEAR(decoded.pixels[i], eight.pixels[i], 1) << i;
    }
  }
}

// A picture of many strips goes through libtiff's RGBA reader a strip at a time; it comes out as the same
// picture in one strip does, for each orientation.
TEST(TiffDecode, ManyStripsDecodeAsOneStripDoes) {
  // Seven rows at two a strip make four strips, the last with a single row, so a short final strip
  // is covered too. The two files are compared with each other, not with the source picture.
  TempDir dir;
  std::string in = dir.File("in.ppm");
  WriteBytes(in, EncodePpm(Picture(13, 7, 200)));
  RunOrFail(std::string(kImageMagick) + " " + Quote(in) + " " + Quote(dir.File("one.tif")));
  RunOrFail(std::string(kImageMagick) + " " + Quote(in) + " -define tiff:rows-per-strip=2 " + Quote(dir.File("many.tif")));
  Bytes one = ReadBytes(dir.File("one.tif"));
  Bytes many = ReadBytes(dir.File("many.tif"));
  ASSERT_EQ(TagValue(many, kRowsPerStripTag), 2u);
  for (std::uint32_t orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    // Both files get the same orientation, overwritten in place on each round. Values 5 to 8 swap
    // rows and columns, and several flip the row order, so strips read one at a time must land in
    // other places than for orientation 1.
    SetTag(one, kOrientationTag, orientation);
    SetTag(many, kOrientationTag, orientation);
    EXPECT_EQ(DecodeTiff(many).pixels, DecodeTiff(one).pixels);
  }
}

// Palette order matters as much as colour: the indices must come back unchanged, in other tools
// and in our own decoder. The bytes of the file are checked first, then what ImageMagick, Pillow
// and DecodeTiff make of them.
TEST(TiffEncode, WritesAnLzwPaletteFileThatOtherToolsReadInOrder) {
  TempDir dir;
  Image picture;
  picture.width = 13;
  picture.height = 7;
  std::mt19937 random(5);
  for (int i = 0; i < 20; ++i) {
    picture.palette.push_back(Rgb{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                  static_cast<std::uint8_t>(random())});
  }
  // Two equal entries show that the encoder does not merge duplicates; if it did, pixels of index
  // 7 would come back as 2.
  picture.palette[7] = picture.palette[2];
  // 91 is 13 * 7 pixels. As 7 and 20 share no factor, the indices 0, 7, 14, 1, 8 and so on reach
  // all 20 entries.
  for (int i = 0; i < 91; ++i) picture.pixels.push_back(static_cast<std::uint8_t>((i * 7) % 20));
  Bytes file = EncodeTiff(picture);
  EXPECT_EQ(TagValue(file, kPhotometricTag), 3u);
  EXPECT_EQ(TagValue(file, kBitsTag), 8u);
  EXPECT_EQ(TagValue(file, kCompressionTag), 5u);
  std::optional<Entry> colormap = FindEntry(file, kColormapTag);
  ASSERT_TRUE(colormap);
  ASSERT_EQ(colormap->count, 768u);
  std::uint32_t mapAt = GetLe32(file, colormap->at + 8);
  // A colormap holds all reds, then all greens, then all blues, 256 of each, so the green of entry
  // 3 is at 256 + 3. Levels are widened by 257, which takes 255 to 65535.
  EXPECT_EQ(GetLe16(file, mapAt + 2 * 3), picture.palette[3].red * 257);
  EXPECT_EQ(GetLe16(file, mapAt + 2 * (256 + 3)), picture.palette[3].green * 257);
  // The blue of the last entry, far beyond the 20 colours in use: the unused rest of the map is
  // zero.
  EXPECT_EQ(GetLe16(file, mapAt + 2 * (512 + 255)), 0);

  std::string path = dir.File("ours.tif");
  WriteBytes(path, file);
  EXPECT_EQ(DecodeWithImageMagick(path).pixels, ToTrueColor(picture).pixels);
  std::vector<Rgb> pillowPalette = PillowPalette(path, 256);
  // Only the first 20 entries are compared, as the file's map is longer than the picture's
  // palette.
  EXPECT_TRUE(std::equal(picture.palette.begin(), picture.palette.end(), pillowPalette.begin()));
  // Prints Pillow's mode followed by the raw index of each pixel. The colour comparison above
  // would still pass if entries were reordered and the indices with them; this one would not.
  std::string indices = RunOrFail(std::string(kPython) +
                                  " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                  "sys.stdout.buffer.write(im.mode.encode() + bytes(im.getdata()))' " + Quote(path));
  EXPECT_EQ(indices, "P" + std::string(picture.pixels.begin(), picture.pixels.end()));

  Image back = DecodeTiff(file);
  // The palette does not come back at its old length: the map of an 8-bit file has 256 entries,
  // and the decoder keeps them all, black after the first 20.
  ASSERT_EQ(back.palette.size(), 256u);
  EXPECT_TRUE(std::equal(picture.palette.begin(), picture.palette.end(), back.palette.begin()));
  EXPECT_TRUE(std::all_of(back.palette.begin() + 20, back.palette.end(), [](Rgb c) { return c == Rgb{}; }));
  EXPECT_EQ(back.pixels, picture.pixels);
}

TEST(TiffEncode, WritesTrueColourAsContiguousRgbInStripsOfAbout64KB) {
  TempDir dir;
  Image picture = Picture(150, 700, 200);
  Bytes file = EncodeTiff(picture);
  EXPECT_EQ(TagValue(file, kPhotometricTag), 2u);
  EXPECT_EQ(TagValue(file, kSamplesTag), 3u);
  EXPECT_EQ(TagValue(file, kBitsTag), 8u);
  EXPECT_EQ(TagValue(file, kPlanarTag), 1u);
  // A row takes 150 * 3 = 450 bytes, and 65536 / 450 is 145 whole rows, or 65250 bytes. The 700
  // rows therefore fill four strips and part of a fifth, so the joins between strips are tested by
  // the decodings below.
  EXPECT_EQ(TagValue(file, kRowsPerStripTag), 65536u / 450u);
  std::string path = dir.File("ours.tif");
  WriteBytes(path, file);
  EXPECT_EQ(DecodeWithImageMagick(path).pixels, picture.pixels);
  std::string pillow = RunOrFail(std::string(kPython) +
                                 " -c 'import sys; from PIL import Image; "
                                 "sys.stdout.buffer.write(Image.open(sys.argv[1]).tobytes())' " + Quote(path));
  EXPECT_EQ(Bytes(pillow.begin(), pillow.end()), picture.pixels);
  EXPECT_EQ(DecodeTiff(file).pixels, picture.pixels);
}

TEST(TiffEncode, RefusesAnInconsistentImage) {
  Image broken;
  broken.width = 4;
  broken.height = 4;
  // With no palette the picture needs 4 * 4 * 3 = 48 bytes, and even one byte a pixel would take
  // 16, so 5 fits neither kind.
  broken.pixels.resize(5);
  try {
    EncodeTiff(broken);
    ADD_FAILURE() << "encoded an image with too few pixels";
  } catch (const RuntimeError& error) {
    // An image that contradicts itself is the caller's mistake, so the number differs from the one
    // for a bad file that decoding raises.
    EXPECT_EQ(error.Number(), kErrInvalidCall);
  }
}

}  // namespace
}  // namespace vitrello
