// SPDX-License-Identifier: GPL-3.0-or-later
// BMP variants that other readers open: RLE runs that pass their row's end, beside Pillow and Chromium;
// and alpha, from ImageMagick's and Pillow's files and hand-built headers.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <string>
#include <vector>

#include "base/byte_file.h"
#include "codecs/bmp_codec.h"
#include "codecs/png_codec.h"
#include "tests/engine/bmp_test_files.h"
#include "tests/support/test_files.h"

namespace vitrello {
namespace {

using namespace testing::bmp;
using testing::DecodeWithPillow;
using testing::Quote;
using testing::ReadBytes;
using testing::RgbaImage;
using testing::TempDir;
using testing::ToTrueColor;
using testing::WriteBytes;

// Where each case's picture lies on the page that Chromium shows.
constexpr int kPageColumn = 20;
// The size of the alpha tests' picture.
constexpr int kAlphaWidth = 13;
constexpr int kAlphaHeight = 7;

// Runs that go on past their row's end, as some writers make them, are cut there and the data goes on
// after them: the pictures as Pillow reads them and as Chromium shows them. (ImageMagick carries what
// passes the padding on into the next row.)
TEST(BmpDecode, CutsARunThatPassesItsRowsEndAsBrowsersDo) {
  const std::vector<Rgb> colors{{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 255}};
  struct Case {
    const char* name;
    BmpParts parts;
  };
  const std::vector<Case> cases{
      {"RLE8, rows ended by end-of-line marks",
       {40, 4, 3, 8, 1, 4, {}, colors, {7, 1, 0, 0, 2, 2, 5, 0, 0, 0, 0, 4, 3, 2, 1, 0, 0, 1}}},
      {"RLE8, a run after the one cut", {40, 4, 3, 8, 1, 4, {}, colors, {6, 1, 2, 2, 0, 0, 4, 3, 0, 0, 4, 0, 0, 1}}},
      {"RLE8, over the padding and past it", {40, 3, 2, 8, 1, 4, {}, colors, {9, 2, 0, 0, 1, 1, 200, 3, 0, 1}}},
      {"RLE4", {40, 5, 2, 4, 2, 4, {}, colors, {11, 0x12, 0, 0, 3, 0x33, 9, 0x21, 0, 1}}},
  };
  TempDir dir;
  std::string html = "<html><body style='margin:0;background:#808080'>";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string name = "case" + std::to_string(i) + ".bmp";
    WriteBytes(dir.File(name), BuildBmp(cases[i].parts));
    html += "<img src='" + name + "' style='position:absolute;top:0;left:" + std::to_string(kPageColumn * i) + "px'>";
  }
  html += "</body></html>";
  WriteBytes(dir.File("page.html"), std::vector<std::uint8_t>(html.begin(), html.end()));
  testing::RenderPageWithChromium(dir.File("page.html"), dir.File("shot.png"), 400, 300);
  const RgbaImage screen = DecodeWithPillow(dir.File("shot.png"));

  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string path = dir.File("case" + std::to_string(i) + ".bmp");
    const Image decoded = ToTrueColor(DecodeBmp(ReadBytes(path)));
    const RgbaImage pillow = DecodeWithPillow(path);
    ASSERT_EQ(pillow.width, decoded.width);
    for (int y = 0; y < decoded.height; ++y) {
      for (int x = 0; x < decoded.width; ++x) {
        Rgb want = decoded.PixelColor(x, y);
        std::array<int, 4> rgba{want.red, want.green, want.blue, 255};
        EXPECT_EQ(pillow.At(x, y), rgba) << "Pillow, " << x << "," << y;
        EXPECT_EQ(screen.At(static_cast<int>(kPageColumn * i) + x, y), rgba) << "Chromium, " << x << "," << y;
      }
    }
  }
}

// A picture with alpha: opaque, partly and fully transparent pixels (those in colours of their own).
using Rgba = std::array<std::uint8_t, 4>;
std::vector<Rgba> AlphaPicture() {
  std::vector<Rgba> pixels;
  for (int y = 0; y < kAlphaHeight; ++y) {
    for (int x = 0; x < kAlphaWidth; ++x) {
      auto level = [&](int k) { return static_cast<std::uint8_t>((x * 37 + y * 91 + k * 53) % 256); };
      std::uint8_t alpha = x < 4 ? 0 : x < 8 ? static_cast<std::uint8_t>(x * 30 + y) : 255;
      pixels.push_back({level(0), level(1), level(2), alpha});
    }
  }
  return pixels;
}

// The picture as a PNG that Pillow writes from its samples, and as the PNG decoder opens it.
Image AsPng(const std::vector<Rgba>& pixels, const TempDir& dir) {
  std::vector<std::uint8_t> raw;
  for (const Rgba& p : pixels) raw.insert(raw.end(), p.begin(), p.end());
  WriteBytes(dir.File("master.rgba"), raw);
  testing::RunOrFail(std::string(testing::kPython) +
                     " -c 'import sys; from PIL import Image\n"
                     "Image.frombytes(\"RGBA\", (int(sys.argv[3]), int(sys.argv[4])), open(sys.argv[1], \"rb\").read())"
                     ".save(sys.argv[2])' " +
                     Quote(dir.File("master.rgba")) + " " + Quote(dir.File("master.png")) + " " +
                     std::to_string(kAlphaWidth) + " " + std::to_string(kAlphaHeight));
  return DecodePng(ReadBytes(dir.File("master.png")));
}

// 32-bit pixel data, bottom-up, each sample put where its mask (a byte of the pixel) says: red, green,
// blue, alpha.
std::vector<std::uint8_t> PixelData(const std::vector<Rgba>& pixels, const std::array<std::uint32_t, 4>& masks) {
  std::vector<std::uint8_t> data(pixels.size() * 4);
  for (int y = 0; y < kAlphaHeight; ++y) {
    for (int x = 0; x < kAlphaWidth; ++x) {
      const Rgba& p = pixels[static_cast<std::size_t>(y * kAlphaWidth + x)];
      std::uint32_t value = 0;
      for (std::size_t c = 0; c < 4; ++c) value |= std::uint32_t{p[c]} << std::countr_zero(masks[c]);
      Put32(data, static_cast<std::size_t>(((kAlphaHeight - 1 - y) * kAlphaWidth + x) * 4), value);
    }
  }
  return data;
}

// Alpha as a PNG's is used, from every header that holds it: an alpha mask in a V3, V4 or V5 header or
// after a 40-byte one with alpha bit fields, and the fourth byte of uncompressed pixels. The picture opens
// as the PNG of the same samples does.
TEST(BmpDecode, UsesTheAlphaOfEachHeaderAsAPngsIsUsed) {
  constexpr std::array<std::uint32_t, 4> kUsual{0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  constexpr std::array<std::uint32_t, 4> kTurned{0xFF000000, 0xFF0000, 0xFF00, 0xFF};
  struct Layout {
    const char* name;
    std::uint32_t headerSize;
    std::uint32_t compression;
    std::array<std::uint32_t, 4> masks;  // where the samples lie; the header states all four
  };
  const Layout layouts[] = {
      {"V5 header, bit fields", 124, 3, kUsual},
      {"V4 header, bit fields with alpha in the low byte", 108, 3, kTurned},
      {"56-byte header, bit fields", 56, 3, kUsual},
      {"alpha bit fields after a 40-byte header", 40, 6, kTurned},
      {"40-byte header, uncompressed: alpha in the fourth byte", 40, 0, kUsual},
      {"V5 header, uncompressed: alpha in the fourth byte", 124, 0, kUsual},
  };
  TempDir dir;
  const std::vector<Rgba> pixels = AlphaPicture();
  const Image png = AsPng(pixels, dir);
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    std::vector<std::uint32_t> stated;
    if (layout.compression != 0) stated.assign(layout.masks.begin(), layout.masks.end());
    BmpParts parts{layout.headerSize, kAlphaWidth, kAlphaHeight, 32, layout.compression, 0, stated, {},
                   PixelData(pixels, layout.masks)};
    Image decoded = DecodeBmp(BuildBmp(parts));
    EXPECT_EQ(decoded.pixels, png.pixels);
  }
}

// ImageMagick's V5 files with an alpha mask and Pillow's with alpha in the fourth byte open as the PNG of
// the same picture does; ImageMagick reads that alpha from both files.
TEST(BmpDecode, ReadsTheAlphaThatImageMagickAndPillowWrite) {
  struct Case {
    const char* name;
    std::string command;  // makes {out} from the PNG {in}
    std::uint32_t headerSize;
    std::uint32_t compression;
  };
  const std::vector<Case> cases{
      {"ImageMagick V5 32-bit bit fields with alpha", "convert-im6.q16 {in} BMP:{out}", 124, 3},
      {"Pillow 32-bit BI_RGB with alpha",
       std::string(testing::kPython) + " -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])' "
                                       "{in} {out}",
       40, 0},
  };
  TempDir dir;
  const Image png = AsPng(AlphaPicture(), dir);
  const RgbaImage master = DecodeWithPillow(dir.File("master.png"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = dir.File("out.bmp");
    testing::RunOrFail(testing::Substitute(c.command, dir.File("master.png"), out));
    std::vector<std::uint8_t> file = ReadBytes(out);
    EXPECT_EQ(GetLe32(file, 14), c.headerSize);
    EXPECT_EQ(GetLe32(file, 30), c.compression);
    EXPECT_EQ(GetLe16(file, 28), 32);
    EXPECT_EQ(DecodeBmp(file).pixels, png.pixels);
    testing::RunOrFail("convert-im6.q16 " + Quote(out) + " PNG32:" + Quote(dir.File("magick.png")));
    EXPECT_EQ(DecodeWithPillow(dir.File("magick.png")).pixels, master.pixels);
  }
}

// What stays opaque, with the pixels it always had: 32-bit pixels whose alpha is 0 throughout, an alpha
// mask that shares bits with a colour's, and 16-bit pixels.
TEST(BmpDecode, LeavesOutAlphaThatIsZeroThroughoutOrDoesNotFit) {
  std::vector<Rgba> pixels = AlphaPicture();
  Image opaque{kAlphaWidth, kAlphaHeight, {}, {}};
  for (Rgba& p : pixels) {
    opaque.pixels.insert(opaque.pixels.end(), {p[0], p[1], p[2]});
    p[3] = 0;
  }
  constexpr std::array<std::uint32_t, 4> kUsual{0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  struct Case {
    const char* name;
    BmpParts parts;
  };
  const std::vector<Case> cases{
      {"uncompressed, the fourth bytes 0", {40, kAlphaWidth, kAlphaHeight, 32, 0, 0, {}, {}, PixelData(pixels, kUsual)}},
      {"V5 bit fields, every alpha 0",
       {124, kAlphaWidth, kAlphaHeight, 32, 3, 0, {kUsual.begin(), kUsual.end()}, {}, PixelData(pixels, kUsual)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeBmp(BuildBmp(c.parts)).pixels, opaque.pixels);
  }
  // An alpha mask over the red mask's bits, in a picture whose fourth bytes hold alpha of their own.
  BmpParts overlapping{124, kAlphaWidth, kAlphaHeight, 32, 3, 0, {0xFF0000, 0xFF00, 0xFF, 0xFFFF0000}, {},
                       PixelData(AlphaPicture(), kUsual)};
  EXPECT_EQ(DecodeBmp(BuildBmp(overlapping)).pixels, opaque.pixels);
  // ARGB1555 with the alpha bit clear in some pixels: 16-bit alpha is left out.
  BmpParts argb{124, 2, 1, 16, 3, 0, {0x7C00, 0x03E0, 0x001F, 0x8000}, {}, {0x00, 0x7C, 0x1F, 0x80}};
  EXPECT_EQ(DecodeBmp(BuildBmp(argb)).pixels, (std::vector<std::uint8_t>{255, 0, 0, 0, 0, 255}));
}

}  // namespace
}  // namespace vitrello
