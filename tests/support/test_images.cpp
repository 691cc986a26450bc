// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/test_images.h"

#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace vitrello::testing {

Image Paletted(std::int32_t width, std::int32_t height, std::vector<Rgb> palette, std::vector<std::uint8_t> pixels) {
  return Image{width, height, std::move(palette), std::move(pixels)};
}

Image IndexedPicture(std::int32_t width, std::int32_t height, const std::function<Rgb(int)>& entry,
                     const std::function<int(int, int)>& index) {
  Image image{width, height, {}, {}};
  for (int i = 0; i < 256; ++i) image.palette.push_back(entry(i));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.pixels.push_back(static_cast<std::uint8_t>(index(x, y)));
  }
  return image;
}

Image TrueColor(std::int32_t width, std::int32_t height, const std::vector<Rgb>& pixels) {
  Image image{width, height, {}, {}};
  for (const Rgb& color : pixels) image.pixels.insert(image.pixels.end(), {color.red, color.green, color.blue});
  return image;
}

int LargestDifference(const Image& a, const Image& b) {
  EXPECT_EQ(a.pixels.size(), b.pixels.size());
  int largest = 0;
  for (std::size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i) {
    largest = std::max(largest, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
  }
  return largest;
}

std::vector<Rgb> DuplicatedPalette() {
  std::vector<Rgb> palette;
  for (int i = 0; i < 256; ++i) {
    palette.push_back(i % 5 == 4 ? kRed : Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2), 7});
  }
  return palette;
}

std::string WriteGifLookalikeBmp(const std::string& path) {
  RunOrFail(std::string(kImageMagick) + " -size 16x20 xc:'#3366cc' BMP3:" + Quote(path));
  std::vector<std::uint8_t> bytes = ReadBytes(path);
  EXPECT_EQ(bytes.size(), 54u + 16 * 20 * 3);
  bytes.resize(54u + 16 * 20 * 3);
  bytes[781] = 0x21;
  bytes[784] = 0x01;
  WriteBytes(path, bytes);
  return path;
}

std::string BatchProgram() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vitrello-batch").string();
}

std::string Batch() { return Quote(BatchProgram()); }

CommandResult BatchErrors(const std::string& arguments) { return Run(Batch() + " " + arguments + " 2>&1 >/dev/null"); }

}  // namespace vitrello::testing
