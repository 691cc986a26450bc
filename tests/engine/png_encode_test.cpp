// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG encoder: the palette PNG with and without its one transparent index, the RGBA PNG with an
// alpha per pixel, as Pillow and ImageMagick read them, and what it refuses to write.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "codecs/png_codec.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello {
namespace {

using testing::DecodeWithPillow;
using testing::kImageMagick;
using testing::kPython;
using testing::Quote;
using testing::RgbaImage;
using testing::RunOrFail;
using testing::TempDir;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

// Encodes small pictures and checks the bytes in two ways: by walking the chunks directly and by
// letting Pillow and ImageMagick read the file back, so the encoder is not judged by this
// program's decoder alone. The palette test looks at PLTE, tRNS and indices, and the RGBA test at
// row filters, colours and alpha. The last test hands both encoders input that does not fit
// together and expects an error in place of a file. Files go through a temporary directory under a
// fixed name and must be written before a tool helper is called on them.
constexpr std::size_t kIhdrDataOffset = 16;  // after the signature and IHDR's length and type

// Chunk lengths and IHDR's sizes are stored highest byte first. The bytes are widened before
// shifting so that none reaches the sign bit of an int, and at() throws past the end.
std::uint32_t GetBe32(const Bytes& file, std::size_t at) {
  return std::uint32_t{file.at(at)} << 24 | std::uint32_t{file.at(at + 1)} << 16 | std::uint32_t{file.at(at + 2)} << 8 |
         file.at(at + 3);
}

// The data of every chunk of a type, in file order.
std::vector<Bytes> ChunkData(const Bytes& file, const std::string& type) {
  // Stays empty when the file has no such chunk, which is how the palette test finds that tRNS was
  // left out.
  std::vector<Bytes> found;
  // Starts behind the 8-byte signature. A chunk has 12 bytes besides its data: length, type and
  // CRC.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    std::uint32_t length = GetBe32(file, at);
    auto data = file.begin() + static_cast<std::ptrdiff_t>(at + 8);
    // The type is the four bytes just before the data, so the data's start also serves as the end
    // of the type.
    if (std::string(file.begin() + static_cast<std::ptrdiff_t>(at + 4), data) == type) {
      found.emplace_back(data, data + length);
    }
    at += 12 + length;
  }
  return found;
}

// The file as ImageMagick reads it: red, green, blue, alpha per pixel.
Bytes ImageMagickRgba(const std::string& path) {
  // The output is raw samples with no header, four bytes a pixel, so callers check its size before
  // they index it.
  std::string out = RunOrFail(std::string(kImageMagick) + " " + Quote(path) + " -depth 8 rgba:-");
  return Bytes(out.begin(), out.end());
}

// The indices of a palette file as Pillow reads them, with its mode first ("P").
std::string PillowIndices(const std::string& path) {
  // Reading the mode along with the indices makes a file that Pillow opens in another mode fail
  // the comparison, even if its bytes happened to agree.
  return RunOrFail(std::string(kPython) +
                   " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                   "sys.stdout.buffer.write(im.mode.encode() + bytes(im.getdata()))' " +
                   Quote(path));
}

// 16 x 16, every index once, in a palette of `entries` colours.
Image FullPicture(int entries) {
  Image image;
  image.width = 16;
  image.height = 16;
  for (int i = 0; i < entries; ++i) {
    // Red equals the index, so no two entries are alike and a mixed-up index shows as a wrong
    // colour.
    image.palette.push_back(
        Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)});
  }
  // 11 shares no factor with 256, so with 256 entries each index comes once, in scattered order.
  // With 6 entries the indices run 0, 5, 4, 3, 2, 1 again and again, and with one entry they are
  // all 0.
  for (int i = 0; i < 256; ++i) image.pixels.push_back(static_cast<std::uint8_t>((i * 11) % entries));
  return image;
}

TEST(PngEncode, APalettePngMakesTheGivenIndexAloneFullyTransparent) {
  struct Case {
    int entries;
    std::optional<std::uint8_t> transparent;
  };
  TempDir dir;
  // No transparent index, then the first, a middle and the last of a full palette, the last of a
  // short one, and a palette whose only entry is transparent, so that the whole picture is.
  for (const Case& c : std::vector<Case>{{256, std::nullopt}, {256, 0}, {256, 77}, {256, 255}, {6, 5}, {1, 0}}) {
    SCOPED_TRACE(std::to_string(c.entries) + " entries, transparent " +
                 (c.transparent ? std::to_string(*c.transparent) : "none"));
    const Image picture = FullPicture(c.entries);
    const Bytes file = EncodePalettePng(picture, c.transparent);
    EXPECT_EQ(GetBe32(file, kIhdrDataOffset), 16u);
    EXPECT_EQ(file.at(kIhdrDataOffset + 8), 8);   // bit depth
    EXPECT_EQ(file.at(kIhdrDataOffset + 9), 3);   // palette
    EXPECT_EQ(file.at(kIhdrDataOffset + 12), 0);  // not interlaced
    std::vector<Bytes> plte = ChunkData(file, "PLTE");
    ASSERT_EQ(plte.size(), 1u);
    // Three bytes for each entry given; a short palette must not be filled up to 256.
    EXPECT_EQ(plte[0].size(), 3u * c.entries);
    std::vector<Bytes> trns = ChunkData(file, "tRNS");
    if (c.transparent) {
      // tRNS holds one alpha for each entry from 0 on, and entries beyond its end are opaque, so
      // it can stop at the transparent index. For index 77 that is 77 times 255 and then a 0.
      Bytes expected(*c.transparent + 1u, 255);
      expected.back() = 0;
      ASSERT_EQ(trns.size(), 1u);
      EXPECT_EQ(trns[0], expected);
    } else {
      EXPECT_TRUE(trns.empty());
    }

    std::string path = dir.File("palette.png");
    WriteBytes(path, file);
    EXPECT_EQ(PillowIndices(path), "P" + std::string(picture.pixels.begin(), picture.pixels.end()));
    std::vector<Rgb> pillowPalette = testing::PillowPalette(path);
    // Pillow's palette may be longer than the picture's, so only the leading entries are compared;
    // std::equal needs at least that many.
    ASSERT_GE(pillowPalette.size(), picture.palette.size());
    EXPECT_TRUE(std::equal(picture.palette.begin(), picture.palette.end(), pillowPalette.begin()));
    RgbaImage pillow = DecodeWithPillow(path);
    EXPECT_EQ(pillow.transparentIndex, c.transparent ? *c.transparent : -1);
    Bytes magick = ImageMagickRgba(path);
    ASSERT_EQ(magick.size(), 4u * 256);
    for (std::size_t i = 0; i < 256; ++i) {
      std::uint8_t index = picture.pixels[i];
      bool transparent = c.transparent && index == *c.transparent;
      Rgb color = picture.palette[index];
      ASSERT_EQ(pillow.pixels[i][3], transparent ? 0 : 255) << i;
      ASSERT_EQ(magick[4 * i + 3], transparent ? 0 : 255) << i;
      // For the transparent index only the alpha is checked, since its colour is not seen.
      if (transparent) continue;
      ASSERT_EQ(pillow.pixels[i], (std::array<int, 4>{color.red, color.green, color.blue, 255})) << i;
      ASSERT_EQ((Rgb{magick[4 * i], magick[4 * i + 1], magick[4 * i + 2]}), color) << i;
    }
    // Only without transparency, because the decoder may give fully transparent entries another
    // colour.
    if (!c.transparent) {
      Image back = DecodePng(file);
      EXPECT_EQ(back.palette, picture.palette);
      EXPECT_EQ(back.pixels, picture.pixels);
    }
  }
}

// The filter type of each row of a PNG file, as Python's zlib inflates its IDAT data.
std::vector<int> RowFilters(const std::string& path) {
  // The script stands in single quotes for the shell, so it uses double quotes throughout. IDAT
  // data is joined before inflating, as the chunks together form one zlib stream. Each row starts
  // with its filter byte, followed by 4 bytes a pixel, so for a width of 7 the filter bytes lie 29
  // apart. This fits 8-bit RGBA without interlace only.
  std::string out = RunOrFail(std::string(kPython) + " -c '" R"(
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
at, idat, width, height = 8, b"", 0, 0
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    if kind == b"IHDR":
        width, height = struct.unpack(">II", body[:8])
    if kind == b"IDAT":
        idat += body
    at += 12 + length
rows = zlib.decompress(idat)
stride = 1 + 4 * width
print(" ".join(str(rows[y * stride]) for y in range(height)))
)" "' " + Quote(path));
  std::vector<int> filters;
  std::size_t at = 0;
  // Splits at spaces and the newline that print adds. Empty pieces are skipped, since std::stoi
  // would throw on them.
  while (at < out.size()) {
    std::size_t end = out.find_first_of(" \n", at);
    if (end == std::string::npos) end = out.size();
    if (end > at) filters.push_back(std::stoi(out.substr(at, end - at)));
    at = end + 1;
  }
  return filters;
}

TEST(PngEncode, AnRgbaPngCarriesEachPixelsColourAndAlpha) {
  // Each picture's pixel i is colour colors[index(i)] at alpha alpha(i): a small one with every level of
  // alpha, and a larger one whose rows differ from the row above by amounts that wrap past 255 where the
  // rows are filtered.
  struct Case {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::vector<Rgb> colors;
    std::function<std::uint8_t(int)> index;
    std::function<std::uint8_t(int)> alpha;
  };
  // The small picture has 35 pixels and takes 5 colours and 7 levels in turn, so each colour meets
  // each level exactly once.
  const std::vector<std::uint8_t> levels{0, 1, 64, 128, 200, 254, 255};
  std::vector<Rgb> spread;
  for (int i = 0; i < 256; ++i) {
    // The casts keep the value modulo 256, also for negative green values: 255 - 9 * 31 = -24
    // becomes 232. Since 97 is odd, all 256 reds differ.
    spread.push_back(Rgb{static_cast<std::uint8_t>(i * 97), static_cast<std::uint8_t>(255 - i * 31),
                         static_cast<std::uint8_t>(i * i)});
  }
  const std::vector<Case> cases{
      {"7 x 5, five colours", 7, 5, {{200, 30, 40}, {20, 160, 60}, {250, 240, 10}, {0, 0, 0}, {255, 255, 255}},
       [](int i) { return static_cast<std::uint8_t>((i * 3) % 5); },
       [&](int i) { return levels[static_cast<std::size_t>(i) % levels.size()]; }},
      {"301 x 67, 256 colours", 301, 67, spread,
       [](int i) { return static_cast<std::uint8_t>((i % 301) * 5 + (i / 301) * 77 + (i % 7 == 0 ? i / 3 : 0)); },
       [](int i) { return static_cast<std::uint8_t>(i % 301 < 40 ? 0 : i % 301 > 260 ? 255 : (i * 13) / 7); }},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const int count = c.width * c.height;
    Image trueColor{c.width, c.height, {}, {}};
    Image paletted{c.width, c.height, c.colors, {}};
    Bytes alpha;
    for (int i = 0; i < count; ++i) {
      // Keeps the index within the palette whatever the case's function returns.
      const std::uint8_t index = static_cast<std::uint8_t>(c.index(i) % c.colors.size());
      paletted.pixels.push_back(index);
      const Rgb& color = c.colors[index];
      trueColor.pixels.insert(trueColor.pixels.end(), {color.red, color.green, color.blue});
      alpha.push_back(c.alpha(i));
    }
    // The same picture in both forms must give the same file contents to the readers, so one set
    // of expected values serves for both.
    for (const Image& picture : {trueColor, paletted}) {
      SCOPED_TRACE(std::string(c.name) + (picture.IsPaletted() ? ", paletted" : ", true colour"));
      const Bytes file = EncodeRgbaPng(picture, alpha);
      EXPECT_EQ(file.at(kIhdrDataOffset + 8), 8);  // bit depth
      EXPECT_EQ(file.at(kIhdrDataOffset + 9), 6);  // RGBA
      std::string path = dir.File("rgba.png");
      WriteBytes(path, file);
      // Every row filtered by the row above it (filter type 2, Up).
      EXPECT_EQ(RowFilters(path), std::vector<int>(static_cast<std::size_t>(c.height), 2));
      RgbaImage pillow = DecodeWithPillow(path);
      Bytes magick = ImageMagickRgba(path);
      ASSERT_EQ(pillow.width, c.width);
      ASSERT_EQ(pillow.height, c.height);
      ASSERT_EQ(magick.size(), 4u * count);
      for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        // Taken from the case's own colours, not from the encoder's input in either form. Pixels
        // with alpha 0 are compared too: this format must keep their colour, unlike the palette
        // test, which skips it.
        Rgb color = c.colors[paletted.pixels[i]];
        std::array<int, 4> expected{color.red, color.green, color.blue, alpha[i]};
        ASSERT_EQ(pillow.pixels[i], expected) << i;
        ASSERT_EQ((std::array<int, 4>{magick[4 * i], magick[4 * i + 1], magick[4 * i + 2], magick[4 * i + 3]}),
                  expected)
            << i;
      }
    }
  }
}

// Each case departs from a valid call in one respect, so the error can be put down to that.
TEST(PngEncode, RefusesWhatItCannotWrite) {
  Image paletted = FullPicture(6);
  Image trueColor = testing::ToTrueColor(paletted);
  Image shortPalette = paletted;
  // The pixels still use indices up to 5, while only 0 to 2 remain.
  shortPalette.palette.resize(3);
  Image missingPixels = trueColor;
  // Ten bytes where 256 true-colour pixels need 768.
  missingPixels.pixels.resize(10);
  // One value for each of the 16 x 16 pixels, so in the cases that use it alpha is not the reason
  // for the error.
  const Bytes alpha(256, 255);
  struct Case {
    const char* name;
    std::function<void()> call;
  };
  // The limits are tested right at the edge: index 6 is the first one past six entries, and 255
  // alpha values are one short of 256. The calls are wrapped in lambdas so that each runs inside
  // ErrorNumberOf.
  const std::vector<Case> cases{
      {"a true-colour picture as a palette PNG", [&] { EncodePalettePng(trueColor); }},
      {"an index past the palette", [&] { EncodePalettePng(shortPalette); }},
      {"a transparent index past the palette", [&] { EncodePalettePng(paletted, 6); }},
      {"too few alpha values", [&] { EncodeRgbaPng(trueColor, Bytes(255, 255)); }},
      {"too few pixels", [&] { EncodeRgbaPng(missingPixels, alpha); }},
      {"an RGBA index past the palette", [&] { EncodeRgbaPng(shortPalette, alpha); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    // The error is an invalid call, not the invalid picture that the decoder reports for bad
    // files: here the caller's arguments are at fault.
    EXPECT_EQ(testing::ErrorNumberOf(c.call, &text), kErrInvalidCall) << text;
    EXPECT_EQ(text.rfind("Invalid procedure call or argument: PNG: ", 0), 0u) << text;
  }
}

}  // namespace
}  // namespace vitrello
