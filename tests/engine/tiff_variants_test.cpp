// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF variants against ImageMagick, libtiff's tools and Pillow: every orientation, greyscale samples
// deeper than 8 bits or signed, and CIE L*a*b*.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codecs/tiff_codec.h"
#include "tests/engine/tiff_test_files.h"
#include "tests/support/test_files.h"

namespace vitrello {
namespace {

using testing::DecodeWithImageMagick;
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

using testing::DecodeWithImageMagickRounded;

std::string Magick(const std::string& arguments) { return RunOrFail(std::string(kImageMagick) + " " + arguments); }

// Files stored turned, each made by ImageMagick from the upright picture and tagged by tiffset with the
// orientation that shows it upright again; each is read upright, as ImageMagick's -auto-orient shows it.
TEST(TiffDecode, TurnsEachOfTheEightOrientationsUpright) {
  struct Layout {
    const char* name;
    const char* options;  // ImageMagick's
    int tolerance;        // against the upright picture (ImageMagick's own reading of CMYK differs)
  };
  const Layout layouts[] = {
      {"RGB in one strip", "", 0},
      {"RGB in strips of 2 rows", "-define tiff:rows-per-strip=2", 0},
      {"RGB in tiles", "-define tiff:tile-geometry=16x16", 0},
      {"8-bit palette", "-type Palette", 0},
      {"4-bit palette", "-colors 16 -type Palette -depth 4", 0},
      {"16-bit grey", "-colorspace Gray -depth 16", 0},
      {"12-bit grey", "-colorspace Gray -depth 12", 0},
      {"16-bit CMYK", "-colorspace CMYK -depth 16", 1},
  };
  // How ImageMagick turns the upright picture into the one stored for each orientation.
  const char* storedTurned[] = {"", "", "-flop", "-rotate 180", "-flip", "-transpose", "-rotate 270", "-transverse",
                                "-rotate 90"};
  TempDir dir;
  const std::string in = dir.File("in.ppm");
  WriteBytes(in, EncodePpm(Picture(13, 7, 16)));  // colours that a 4-bit palette keeps
  for (const Layout& layout : layouts) {
    const std::string uprightPath = dir.File("upright.tif");
    Magick(Quote(in) + " " + layout.options + " " + Quote(uprightPath));
    const Image upright = ToTrueColor(DecodeTiff(ReadBytes(uprightPath)));
    EXPECT_LE(LargestDifference(upright, DecodeWithImageMagickRounded(uprightPath)), layout.tolerance) << layout.name;
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(std::string(layout.name) + ", orientation " + std::to_string(orientation));
      std::string path = dir.File("turned.tif");
      Magick(Quote(in) + " " + storedTurned[orientation] + " " + layout.options + " " + Quote(path));
      RunOrFail("tiffset -s 274 " + std::to_string(orientation) + " " + Quote(path));
      Bytes file = ReadBytes(path);
      ASSERT_EQ(TagValue(file, kOrientationTag), std::uint64_t(orientation));
      Image decoded = ToTrueColor(DecodeTiff(file));
      ASSERT_EQ(decoded.width, 13);
      ASSERT_EQ(decoded.height, 7);
      EXPECT_EQ(decoded.pixels, upright.pixels);
      Image magick = DecodeWithImageMagickRounded(path, "-auto-orient");
      ASSERT_EQ(magick.width, 13);
      EXPECT_LE(LargestDifference(decoded, magick), layout.tolerance);
    }
  }
}

// Levels of 16 bits, as ImageMagick prints a file with `options` as a 16-bit PPM: red, green, blue a pixel.
std::vector<int> MagickSixteenBitLevels(const std::string& path, const std::string& options) {
  std::string ppm = Magick(Quote(path) + " " + options + " -depth 16 ppm:-");
  std::size_t at = 0;
  for (int fields = 0; fields < 4; ++fields) at = ppm.find_first_of(" \n", at) + 1;  // P6, width, height, 65535
  std::vector<int> levels;
  for (; at + 1 < ppm.size(); at += 2) {
    levels.push_back(static_cast<unsigned char>(ppm[at]) << 8 | static_cast<unsigned char>(ppm[at + 1]));
  }
  return levels;
}

std::string LabScript(const std::string& arguments) {
  return RunOrFail(std::string(kPython) + " " + Quote(testing::SourceFile("tests/support/lab_tiff.py")) + " " +
                   arguments);
}

// The L*a*b* file as LittleCMS turns it into sRGB.
Image LittleCmsSrgb(const std::string& path) {
  std::string output = LabScript("decode " + Quote(path));
  std::size_t space = output.find(' ');
  std::size_t end = output.find(' ', space + 1);
  Image image;
  image.width = std::stoi(output.substr(0, space));
  image.height = std::stoi(output.substr(space + 1, end - space - 1));
  image.pixels.assign(output.begin() + static_cast<std::ptrdiff_t>(end + 1), output.end());
  return image;
}

// Greys (a* = b* = 0) come out neutral and within a level of ImageMagick's reading, white as white; the
// colours of Pillow's files, L*a*b* relative to D50 as LittleCMS makes it (they state no white point), as
// LittleCMS turns them back into sRGB. (ImageMagick takes every L*a*b* for relative to D65, as its own
// files state; the tools' table holds those.)
TEST(TiffDecode, TurnsCieLabIntoSrgb) {
  TempDir dir;
  const std::string ramp = dir.File("ramp.tif");
  LabScript("ramp " + Quote(ramp));
  Bytes file = ReadBytes(ramp);
  ASSERT_EQ(TagValue(file, kPhotometricTag), 8u);
  Image grey = DecodeTiff(file);
  std::vector<int> magick = MagickSixteenBitLevels(ramp, "-colorspace sRGB");
  ASSERT_EQ(grey.pixels.size(), magick.size());
  double largest = 0;
  for (std::size_t i = 0; i < grey.pixels.size(); ++i) {
    EXPECT_EQ(grey.pixels[i], grey.pixels[i / 3 * 3]) << "pixel " << i / 3 << " is not neutral";
    largest = std::max(largest, std::abs(grey.pixels[i] - magick[i] / 257.0));
  }
  EXPECT_LT(largest, 1.0);
  EXPECT_EQ(grey.PixelColor(255, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(grey.PixelColor(0, 0), (Rgb{0, 0, 0}));

  const std::string in = dir.File("in.ppm");
  WriteBytes(in, EncodePpm(Picture(13, 7, 20)));
  const std::string pillow = dir.File("pillow.tif");
  LabScript("write " + Quote(in) + " " + Quote(pillow));
  EXPECT_FALSE(FindEntry(ReadBytes(pillow), kWhitePointTag));
  EXPECT_EQ(LargestDifference(DecodeTiff(ReadBytes(pillow)), LittleCmsSrgb(pillow)), 0);
}

// The stored samples of a one-strip, uncompressed file that ImageMagick wrote, replaced by `samples`
// (`bytes` each, little-endian): values that ImageMagick's writer does not give, to be read back by it.
void ReplaceSamples(Bytes& file, const std::vector<std::uint32_t>& samples, std::size_t bytes) {
  ASSERT_EQ(TagValue(file, kStripByteCountsTag), samples.size() * bytes);
  std::size_t at = TagValue(file, kStripOffsetsTag);
  for (std::uint32_t sample : samples) {
    for (std::size_t i = 0; i < bytes; ++i) file[at++] = static_cast<std::uint8_t>(sample >> (8 * i));
  }
}

// Greyscale samples of 12 and 32 bits and signed ones of 16 read as ImageMagick reads them, each scaled to
// 16 bits and then to 8 (the lowest signed sample black, the highest white); and 12-bit samples with white
// at zero as the same turned round (ImageMagick leaves those unturned). Signed 32-bit samples, which
// ImageMagick reads as unsigned, read as Pillow's values tell.
TEST(TiffDecode, ScalesDeepAndSignedGreySamplesToEightBits) {
  TempDir dir;
  const std::string path = dir.File("grey.tif");
  auto write = [&](int width, int height, const std::string& options) {
    Magick("-size " + std::to_string(width) + "x" + std::to_string(height) + " gradient:black-white " + options +
           " -compress None " + Quote(path));
    return ReadBytes(path);
  };
  auto expectAsImageMagick = [&](const Bytes& file) {
    WriteBytes(path, file);
    Image decoded = DecodeTiff(file);
    EXPECT_FALSE(decoded.IsPaletted());
    EXPECT_EQ(LargestDifference(decoded, DecodeWithImageMagickRounded(path)), 0);
    return decoded;
  };
  std::mt19937 random(7);
  {
    SCOPED_TRACE("a ramp of 4096 12-bit levels");
    Bytes file = write(1, 4096, "-colorspace Gray -depth 12");
    ASSERT_EQ(TagValue(file, kBitsTag), 12u);
    Image decoded = expectAsImageMagick(file);
    EXPECT_EQ(decoded.PixelColor(0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(decoded.PixelColor(0, 4095), (Rgb{255, 255, 255}));
    RunOrFail("tiffset -s 262 0 " + Quote(path));
    Image whiteIsZero = DecodeTiff(ReadBytes(path));
    for (std::uint8_t& level : decoded.pixels) level = static_cast<std::uint8_t>(255 - level);
    EXPECT_EQ(whiteIsZero.pixels, decoded.pixels);
  }
  {
    SCOPED_TRACE("32-bit samples");
    Bytes file = write(16, 16, "-colorspace Gray -depth 32");
    ASSERT_EQ(TagValue(file, kBitsTag), 32u);
    std::vector<std::uint32_t> samples{0, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF};
    while (samples.size() < 256) samples.push_back(static_cast<std::uint32_t>(random()));
    ReplaceSamples(file, samples, 4);
    expectAsImageMagick(file);
  }
  {
    SCOPED_TRACE("every signed 16-bit sample");
    Bytes file = write(256, 256, "-colorspace Gray -depth 16 -define quantum:format=signed");
    ASSERT_EQ(TagValue(file, kSampleFormatTag), 2u);
    std::vector<std::uint32_t> samples;
    for (std::uint32_t i = 0; i < 65536; ++i) samples.push_back(i ^ 0x8000);  // -32768 first, 32767 last
    ReplaceSamples(file, samples, 2);
    Image decoded = expectAsImageMagick(file);
    EXPECT_EQ(decoded.PixelColor(0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(decoded.PixelColor(255, 255), (Rgb{255, 255, 255}));
  }
  {
    SCOPED_TRACE("signed 32-bit samples");
    RunOrFail(std::string(kPython) +
              " -c 'import sys; from PIL import Image\n"
              "im = Image.new(\"I\", (5, 1)); im.putdata([-2**31, -1, 0, 2**30, 2**31 - 1]); im.save(sys.argv[1])' " +
              Quote(path));
    Bytes file = ReadBytes(path);
    ASSERT_EQ(TagValue(file, kSampleFormatTag), 2u);
    ASSERT_EQ(TagValue(file, kBitsTag), 32u);
    Image decoded = DecodeTiff(file);
    std::vector<std::uint8_t> levels;
    for (int x = 0; x < decoded.width; ++x) levels.push_back(decoded.PixelColor(x, 0).red);
    EXPECT_EQ(levels, (std::vector<std::uint8_t>{0, 127, 127, 191, 255}));
  }
}

}  // namespace
}  // namespace vitrello
