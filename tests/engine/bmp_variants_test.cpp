// SPDX-License-Identifier: GPL-3.0-or-later
// BMP variants that other readers open: RLE runs that pass their row's end, beside Pillow and Chromium;
// and alpha, from ImageMagick's and Pillow's files and hand-built headers.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "codecs/bmp_codec.h"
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

}  // namespace
}  // namespace vitrello
