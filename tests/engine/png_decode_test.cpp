// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG decoder against files made by Pillow, ImageMagick and netpbm in every colour type, bit depth
// and interlace, the transparent colour it gives fully transparent pixels, and hostile files.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "imagefiles/png_codec.h"
#include "tests/support/test_files.h"

namespace vitrello {
namespace {

using testing::kImageMagick;
using testing::kPython;
using testing::Quote;
using testing::ReadBytes;
using testing::RunOrFail;
using testing::TempDir;
using testing::ToTrueColor;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 13;
constexpr int kHeight = 7;

// IHDR's fields after the signature and the chunk's length and type.
constexpr std::size_t kBitDepthOffset = 24;
constexpr std::size_t kColorTypeOffset = 25;
constexpr std::size_t kInterlaceOffset = 28;

// The master picture as red, green, blue, alpha: five colours; the three left columns fully
// transparent, the fourth half transparent, every other pixel of the fifth at a quarter, the rest opaque.
Bytes MasterRgba() {
  const std::array<std::array<std::uint8_t, 3>, 5> colors{
      {{200, 30, 40}, {20, 160, 60}, {250, 240, 10}, {30, 40, 220}, {90, 90, 90}}};
  Bytes rgba;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const auto& c = colors[static_cast<std::size_t>((x * 3 + y * 2) % 5)];
      std::uint8_t alpha = x < 3 ? 0 : x == 3 ? 128 : x == 4 && y % 2 ? 64 : 255;
      rgba.insert(rgba.end(), {c[0], c[1], c[2], alpha});
    }
  }
  return rgba;
}

Bytes PamHeader(int maxValue) {
  std::string header = "P7\nWIDTH " + std::to_string(kWidth) + "\nHEIGHT " + std::to_string(kHeight) +
                       "\nDEPTH 4\nMAXVAL " + std::to_string(maxValue) + "\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  return Bytes(header.begin(), header.end());
}

Bytes PpmHeader(int maxValue) {
  std::string header =
      "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n" + std::to_string(maxValue) + "\n";
  return Bytes(header.begin(), header.end());
}

// The master as the tools take it: RGBA and RGB PAM files, their 16-bit forms (each level x 257 plus a
// little, so that rounding to 8 bits matters), and raw RGBA bytes for Pillow.
void WriteMasters(const TempDir& dir) {
  Bytes rgba = MasterRgba();
  Bytes pam = PamHeader(255);
  Bytes pam16 = PamHeader(65535);
  Bytes ppm = PpmHeader(255);
  Bytes ppm16 = PpmHeader(65535);
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    pam.push_back(rgba[i]);
    auto wide = static_cast<std::uint16_t>(rgba[i] * 257 + (rgba[i] < 255 ? (i * 37) % 129 : 0));
    pam16.insert(pam16.end(), {static_cast<std::uint8_t>(wide >> 8), static_cast<std::uint8_t>(wide)});
    if (i % 4 == 3) continue;
    ppm.push_back(rgba[i]);
    ppm16.insert(ppm16.end(), {static_cast<std::uint8_t>(wide >> 8), static_cast<std::uint8_t>(wide)});
  }
  WriteBytes(dir.File("master.pam"), pam);
  WriteBytes(dir.File("master16.pam"), pam16);
  WriteBytes(dir.File("master.ppm"), ppm);
  WriteBytes(dir.File("master16.ppm"), ppm16);
  WriteBytes(dir.File("master.rgba"), rgba);
}

// A command line with the masters' and the output's names filled in.
std::string FillIn(std::string command, const TempDir& dir) {
  for (auto [token, name] : {std::pair<std::string, std::string>{"{rgba16}", "master16.pam"},
                             {"{rgb16}", "master16.ppm"},
                             {"{rgba}", "master.pam"},
                             {"{rgb}", "master.ppm"},
                             {"{raw}", "master.rgba"},
                             {"{out}", "out.png"}}) {
    for (std::size_t at = command.find(token); at != std::string::npos; at = command.find(token, at)) {
      std::string path = Quote(dir.File(name));
      command.replace(at, token.size(), path);
      at += path.size();
    }
  }
  return command;
}

// The file as netpbm's pngtopam reads it, as red, green, blue, alpha of 8 bits each, every sample
// rounded to the nearest 8-bit level.
Bytes NetpbmRgba(const std::string& path) {
  std::string pam = RunOrFail("pngtopam -alphapam " + Quote(path));
  std::istringstream header(pam);
  std::map<std::string, std::string> fields;
  for (std::string line; std::getline(header, line) && line != "ENDHDR";) {
    std::size_t space = line.find(' ');
    if (space != std::string::npos) fields[line.substr(0, space)] = line.substr(space + 1);
  }
  std::size_t at = pam.find("ENDHDR\n") + 7;
  const int depth = std::stoi(fields["DEPTH"]);
  const int maxValue = std::stoi(fields["MAXVAL"]);
  const std::size_t sampleBytes = maxValue > 255 ? 2 : 1;
  Bytes rgba;
  for (std::size_t i = 0; i < std::size_t{kWidth} * kHeight; ++i) {
    std::array<int, 4> tuple{0, 0, 0, maxValue};
    for (int c = 0; c < depth; ++c, at += sampleBytes) {
      auto byte = [&](std::size_t k) { return static_cast<unsigned char>(pam.at(at + k)); };
      tuple[static_cast<std::size_t>(c)] = sampleBytes == 2 ? byte(0) << 8 | byte(1) : byte(0);
    }
    if (depth <= 2) tuple = {tuple[0], tuple[0], tuple[0], depth == 2 ? tuple[1] : maxValue};
    for (int sample : tuple) rgba.push_back(static_cast<std::uint8_t>((sample * 255 + maxValue / 2) / maxValue));
  }
  return rgba;
}

std::uint8_t Over(int over, int alpha, int under) {
  return static_cast<std::uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
}

// Pillow, with the master opened as RGBA; `script` then saves `im` to sys.argv[2].
std::string Pillow(const std::string& script) {
  return std::string(kPython) + " -c " +
         Quote("import sys\nfrom PIL import Image\nim = Image.frombytes('RGBA', (" + std::to_string(kWidth) + ", " +
               std::to_string(kHeight) + "), open(sys.argv[1], 'rb').read())\n" + script) +
         " {raw} {out}";
}

TEST(PngDecode, ReadsTheFilesOfOtherToolsWithTheirPixels) {
  enum Kind { kPalette, kGreyRamp, kTrueColor };
  struct Case {
    const char* name;
    std::string command;
    int bitDepth;
    int colorType;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    bool interlaced;
    Kind kind;
  };
  const std::string im = std::string(kImageMagick) + " ";
  const std::vector<Case> cases{
      // Pillow
      {"Pillow RGBA", Pillow("im.save(sys.argv[2])"), 8, 6, false, kTrueColor},
      {"Pillow RGB", Pillow("im.convert('RGB').save(sys.argv[2])"), 8, 2, false, kTrueColor},
      {"Pillow RGB with tRNS", Pillow("im.convert('RGB').save(sys.argv[2], transparency=(250, 240, 10))"), 8, 2, false,
       kTrueColor},
      {"Pillow grey", Pillow("im.convert('L').save(sys.argv[2])"), 8, 0, false, kGreyRamp},
      {"Pillow grey with tRNS", Pillow("im.convert('L').save(sys.argv[2], transparency=93)"), 8, 0, false, kTrueColor},
      {"Pillow grey + alpha", Pillow("im.convert('LA').save(sys.argv[2])"), 8, 4, false, kTrueColor},
      {"Pillow 1-bit", Pillow("im.convert('1').save(sys.argv[2])"), 1, 0, false, kGreyRamp},
      {"Pillow 16-bit grey",
       Pillow("im.convert('L').convert('I').point(lambda v: v * 257 + 100)"
              ".save(sys.argv[2])"),
       16, 0, false, kGreyRamp},
      {"Pillow 8-bit palette", Pillow("im.convert('RGB').quantize(5).save(sys.argv[2], bits=8)"), 8, 3, false,
       kPalette},
      {"Pillow 4-bit palette with one transparent index",
       Pillow("im.convert('RGB').quantize(5).save(sys.argv[2], bits=4, transparency=2)"), 4, 3, false, kPalette},
      {"Pillow 2-bit palette", Pillow("im.convert('RGB').quantize(4).save(sys.argv[2], bits=2)"), 2, 3, false,
       kPalette},
      {"Pillow 1-bit palette", Pillow("im.convert('RGB').quantize(2).save(sys.argv[2], bits=1)"), 1, 3, false,
       kPalette},
      {"Pillow palette with partial alpha",
       Pillow("p = im.convert('RGB').quantize(5)\np.save(sys.argv[2], transparency=bytes([0, 128, 255, 64]))"), 4, 3,
       false, kPalette},
      // ImageMagick
      {"ImageMagick RGBA", im + "{rgba} PNG32:{out}", 8, 6, false, kTrueColor},
      {"ImageMagick RGBA interlaced", im + "{rgba} -interlace PNG PNG32:{out}", 8, 6, true, kTrueColor},
      {"ImageMagick RGB", im + "{rgb} PNG24:{out}", 8, 2, false, kTrueColor},
      {"ImageMagick 16-bit RGB", im + "{rgb16} PNG48:{out}", 16, 2, false, kTrueColor},
      {"ImageMagick 16-bit RGBA", im + "{rgba16} PNG64:{out}", 16, 6, false, kTrueColor},
      {"ImageMagick 16-bit RGBA interlaced", im + "{rgba16} -interlace PNG PNG64:{out}", 16, 6, true, kTrueColor},
      {"ImageMagick palette with tRNS", im + "{rgba} PNG8:{out}", 8, 3, false, kPalette},
      {"ImageMagick palette interlaced", im + "{rgb} -interlace PNG PNG8:{out}", 8, 3, true, kPalette},
      {"ImageMagick 16-bit grey", im + "{rgb16} -colorspace Gray -depth 16 PNG:{out}", 16, 0, false, kGreyRamp},
      {"ImageMagick 16-bit grey + alpha", im + "{rgba16} -colorspace Gray -define png:color-type=4 -depth 16 PNG:{out}",
       16, 4, false, kTrueColor},
      {"ImageMagick 2-bit grey", im + "{rgb} -colorspace Gray -depth 2 -define png:bit-depth=2 PNG:{out}", 2, 0, false,
       kGreyRamp},
      // netpbm
      {"pnmtopng 4-bit palette", "pnmtopng {rgb} > {out}", 4, 3, false, kPalette},
      {"pnmtopng interlaced palette", "pnmtopng -interlace {rgb} > {out}", 4, 3, true, kPalette},
      {"pnmtopng palette with a transparent colour", "pnmtopng -transparent=rgb:fa/f0/0a {rgb} > {out}", 4, 3, false,
       kPalette},
      {"pnmtopng RGB", "pnmtopng -force {rgb} > {out}", 8, 2, false, kTrueColor},
      {"pnmtopng interlaced RGB", "pnmtopng -force -interlace {rgb} > {out}", 8, 2, true, kTrueColor},
      {"pnmtopng RGB with a transparent colour", "pnmtopng -force -transparent=rgb:fa/f0/0a {rgb} > {out}", 8, 2, false,
       kTrueColor},
      {"pnmtopng 16-bit RGB", "pnmtopng {rgb16} > {out}", 16, 2, false, kTrueColor},
      {"pamtopng RGBA", "pamtopng {rgba} > {out}", 8, 6, false, kTrueColor},
      {"pamtopng interlaced 16-bit RGBA", "pamtopng -interlace {rgba16} > {out}", 16, 6, true, kTrueColor},
      {"pnmtopng 4-bit grey", "ppmtopgm {rgb} | pnmdepth 15 | pnmtopng -force > {out}", 4, 0, false, kGreyRamp},
  };
  TempDir dir;
  WriteMasters(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOrFail(FillIn(c.command, dir));
    std::string path = dir.File("out.png");
    Bytes file = ReadBytes(path);
    ASSERT_GT(file.size(), kInterlaceOffset);
    EXPECT_EQ(file[kBitDepthOffset], c.bitDepth);
    EXPECT_EQ(file[kColorTypeOffset], c.colorType);
    EXPECT_EQ(file[kInterlaceOffset], c.interlaced ? 1 : 0);

    Image decoded = DecodePng(file);
    ASSERT_EQ(decoded.width, kWidth);
    ASSERT_EQ(decoded.height, kHeight);
    EXPECT_EQ(decoded.IsPaletted(), c.kind != kTrueColor);
    if (c.kind == kGreyRamp) {
      EXPECT_EQ(decoded.palette.size(), std::size_t{1} << std::min(c.bitDepth, 8));
    }
    Image shown = ToTrueColor(decoded);
    Bytes reference = NetpbmRgba(path);
    ASSERT_EQ(reference.size(), std::size_t{kWidth} * kHeight * 4);
    // Every fully transparent pixel takes one colour; the others are composited onto it.
    const std::size_t count = std::size_t{kWidth} * kHeight;
    auto got = [&](std::size_t i) {
      return Rgb{shown.pixels[3 * i], shown.pixels[3 * i + 1], shown.pixels[3 * i + 2]};
    };
    std::optional<Rgb> transparent;
    for (std::size_t i = 0; i < count; ++i) {
      if (reference[4 * i + 3] != 0) continue;
      if (!transparent) transparent = got(i);
      ASSERT_EQ(got(i), *transparent) << "pixel " << i;
    }
    for (std::size_t i = 0; i < count; ++i) {
      int alpha = reference[4 * i + 3];
      if (alpha == 0) continue;
      ASSERT_TRUE(alpha == 255 || transparent) << "every file with alpha has fully transparent pixels";
      Rgb under = transparent.value_or(Rgb{});
      Rgb want{Over(reference[4 * i], alpha, under.red), Over(reference[4 * i + 1], alpha, under.green),
               Over(reference[4 * i + 2], alpha, under.blue)};
      ASSERT_EQ(got(i), want) << "pixel " << i << " alpha " << alpha;
    }
  }
}

}  // namespace
}  // namespace vitrello
