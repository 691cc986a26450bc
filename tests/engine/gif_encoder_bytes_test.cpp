// SPDX-License-Identifier: GPL-3.0-or-later
// The GIF encoder writes, byte for byte, the file giflib's encoder writes for the same picture, so
// that saved files stay what they were: pictures of every kind of LZW stream, from long runs to noise
// that clears the string table often, and sizes around the sub-block and code-width boundaries.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codecs/gif_codec.h"
#include "tests/support/test_images.h"

namespace vitrello {
namespace {

int AppendToVector(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

// The file giflib writes: GIF 87a, a 256-entry global table of 8 bits a colour, one image.
std::vector<std::uint8_t> GiflibFile(const Image& image) {
  std::vector<GifColorType> colors(256);
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    colors[i] = GifColorType{image.palette[i].red, image.palette[i].green, image.palette[i].blue};
  }
  ColorMapObject table{256, 8, false, colors.data()};
  std::vector<std::uint8_t> bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, AppendToVector, &error);
  EXPECT_NE(gif, nullptr);
  EXPECT_EQ(EGifPutScreenDesc(gif, image.width, image.height, 8, 0, &table), GIF_OK);
  EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr), GIF_OK);
  std::vector<GifPixelType> row(static_cast<std::size_t>(image.width));
  for (int y = 0; y < image.height; ++y) {
    std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width, image.width, row.begin());
    EXPECT_EQ(EGifPutLine(gif, row.data(), image.width), GIF_OK);
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  return bytes;
}

struct Kind {
  const char* name;
  int colors;        // indices are drawn from 0 to colors - 1
  int runLength;     // each index repeats this often; below 0, from 1 to -runLength times at random
};

TEST(GifEncoderBytes, EveryPictureIsWrittenAsGiflibWritesIt) {
  std::mt19937 random(20261220);
  const Kind kinds[] = {{"noise", 256, 1}, {"few colours", 3, 1}, {"runs", 16, 40}, {"one colour", 1, 1},
                        {"short runs", 200, 3}, {"long runs of many colours", 256, 97},
                        {"runs of every length", 6, -300}, {"runs of every length among noise", 256, -5}};
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {1, 300}, {255, 1}, {256, 1}, {510, 2}, {97, 61},
                                       {640, 480}, {1500, 7}, {2000, 1500}};
  std::vector<Rgb> palette;
  for (int i = 0; i < 200; ++i) palette.push_back(Rgb{static_cast<std::uint8_t>(i), 7, static_cast<std::uint8_t>(255 - i)});
  for (const Kind& kind : kinds) {
    for (auto [width, height] : sizes) {
      SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(width) + " x " + std::to_string(height));
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
      std::uint8_t index = 0;
      std::size_t runLeft = 0;
      for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (runLeft == 0) {
          index = static_cast<std::uint8_t>(random() % kind.colors);
          runLeft = kind.runLength > 0 ? kind.runLength : 1 + random() % -kind.runLength;
        }
        pixels[i] = index;
        --runLeft;
      }
      const Image image = testing::Paletted(width, height, palette, pixels);
      ASSERT_EQ(EncodeGif(image), GiflibFile(image));
    }
  }
}

}  // namespace
}  // namespace vitrello
