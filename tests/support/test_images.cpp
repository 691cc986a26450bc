// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/test_images.h"

#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace vitrello::testing {

// Makes pictures whose pixels are known in advance, measures how far two pictures differ, and
// builds the command lines that tests run. AlphaMasterRgba and PillowOnAlphaMaster belong
// together: the bytes of the first go into the file that replaces {raw} in the second's command,
// and both take their size from the same constants. The batch helpers build on BatchProgram, which
// looks beside the running test program.
Image Paletted(std::int32_t width, std::int32_t height, std::vector<Rgb> palette, std::vector<std::uint8_t> pixels) {
  return Image{width, height, std::move(palette), std::move(pixels)};
}

Image IndexedPicture(std::int32_t width, std::int32_t height, const std::function<Rgb(int)>& entry,
                     const std::function<int(int, int)>& index) {
  Image image{width, height, {}, {}};
  for (int i = 0; i < 256; ++i) image.palette.push_back(entry(i));
  for (int y = 0; y < height; ++y) {
    // The cast keeps the low eight bits, so an index of 256 becomes 0.
    for (int x = 0; x < width; ++x) image.pixels.push_back(static_cast<std::uint8_t>(index(x, y)));
  }
  return image;
}

Image TrueColor(std::int32_t width, std::int32_t height, const std::vector<Rgb>& pixels) {
  Image image{width, height, {}, {}};
  for (const Rgb& color : pixels) image.pixels.insert(image.pixels.end(), {color.red, color.green, color.blue});
  return image;
}

std::vector<std::uint8_t> AlphaMasterRgba() {
  const std::array<std::array<std::uint8_t, 3>, 5> colors{
      {{200, 30, 40}, {20, 160, 60}, {250, 240, 10}, {30, 40, 220}, {90, 90, 90}}};
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < kAlphaMasterHeight; ++y) {
    for (int x = 0; x < kAlphaMasterWidth; ++x) {
      // A step right moves 3 places through the five colours and a step down 2, so direct
      // neighbours always differ.
      const auto& c = colors[static_cast<std::size_t>((x * 3 + y * 2) % 5)];
      // Columns 0 to 2 are clear, though they keep their colours; column 3 has alpha 128, column 4
      // alternates 255 and 64 by row, and the rest is opaque.
      std::uint8_t alpha = x < 3 ? 0 : x == 3 ? 128 : x == 4 && y % 2 ? 64 : 255;
      rgba.insert(rgba.end(), {c[0], c[1], c[2], alpha});
    }
  }
  return rgba;
}

std::string PillowOnAlphaMaster(const std::string& script) {
  return std::string(kPython) + " -c " +
         Quote("import sys\nfrom PIL import Image\nim = Image.frombytes('RGBA', (" +
               std::to_string(kAlphaMasterWidth) + ", " + std::to_string(kAlphaMasterHeight) +
               "), open(sys.argv[1], 'rb').read())\n" + script) +
         " {raw} {out}";
}

// Adding 127 rounds to the nearest level: 200 over 100 at alpha 128 is 38427 / 255, or 150. Alpha
// 0 gives exactly `under` and 255 exactly `over`.
std::uint8_t Over(int over, int alpha, int under) {
  return static_cast<std::uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
}

int LargestDifference(const Image& a, const Image& b) {
  EXPECT_EQ(a.pixels.size(), b.pixels.size());
  int largest = 0;
  // The shorter size bounds the loop, as a size mismatch does not stop the function.
  for (std::size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i) {
    largest = std::max(largest, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
  }
  return largest;
}

std::vector<Rgb> DuplicatedPalette() {
  std::vector<Rgb> palette;
  for (int i = 0; i < 256; ++i) {
    // Entries 4, 9 and so on to 254 are all kRed; the others differ from one another in their red
    // level.
    palette.push_back(i % 5 == 4 ? kRed : Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2), 7});
  }
  return palette;
}

std::string WriteGifLookalikeBmp(const std::string& path) {
  RunOrFail(std::string(kImageMagick) + " -size 16x20 xc:'#3366cc' BMP3:" + Quote(path));
  std::vector<std::uint8_t> bytes = ReadBytes(path);
  EXPECT_EQ(bytes.size(), 54u + 16 * 20 * 3);
  // Rows of 48 bytes need no padding, so 1014 bytes are expected. The resize keeps the writes
  // below in range even if the file came out shorter.
  bytes.resize(54u + 16 * 20 * 3);
  bytes[781] = 0x21;
  bytes[784] = 0x01;
  WriteBytes(path, bytes);
  return path;
}

std::string BatchProgram() {
  // The link names the running program, so the result does not depend on the working folder.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vitrello-batch").string();
}

std::string Batch() { return Quote(BatchProgram()); }

// The order of redirections matters: standard error is sent to the pipe first, and only then is
// standard output discarded. The other way round, both would be lost.
CommandResult BatchErrors(const std::string& arguments) { return Run(Batch() + " " + arguments + " 2>&1 >/dev/null"); }

}  // namespace vitrello::testing
