// SPDX-License-Identifier: GPL-3.0-or-later
// Small pictures and colours that many tests build, and where the batch command lies and how it runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "picture/image.h"
#include "tests/support/test_files.h"

namespace vitrello::testing {

inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kGrey{128, 128, 128};
// The colours of the logos the window tests draw on a flat background.
inline constexpr Rgb kLogoRed{204, 34, 34};
inline constexpr Rgb kLogoGreen{34, 170, 68};

// A paletted picture with these entries and indices, rows top-down.
Image Paletted(std::int32_t width, std::int32_t height, std::vector<Rgb> palette, std::vector<std::uint8_t> pixels);
// A picture of 256 entries, entry i being entry(i), whose pixel (x, y) has index index(x, y).
Image IndexedPicture(std::int32_t width, std::int32_t height, const std::function<Rgb(int)>& entry,
                     const std::function<int(int, int)>& index);
// A true-colour picture of these colours, row by row.
Image TrueColor(std::int32_t width, std::int32_t height, const std::vector<Rgb>& pixels);

// The master picture with alpha that the PNG and WebP decoders' files are made of, as red, green, blue,
// alpha bytes: 13 x 7 in five colours; the three left columns fully transparent, the fourth half
// transparent, every other pixel of the fifth at a quarter, the rest opaque.
inline constexpr int kAlphaMasterWidth = 13;
inline constexpr int kAlphaMasterHeight = 7;
std::vector<std::uint8_t> AlphaMasterRgba();
// A command line that opens the master's raw bytes, the file "{raw}", as the RGBA picture `im` of Pillow,
// then runs `script`, which saves to sys.argv[2], the file "{out}".
std::string PillowOnAlphaMaster(const std::string& script);
// `over` with alpha (0-255) in front of `under`, each rounded to nearest as 8-bit compositing does.
std::uint8_t Over(int over, int alpha, int under);

// The largest difference between two pictures' bytes, sample for sample; a test fails when their sizes
// differ.
int LargestDifference(const Image& a, const Image& b);

// 256 entries in which every fifth is red, so that red stands at 4, 9, 14 and so on.
std::vector<Rgb> DuplicatedPalette();

// Writes a 16 x 20 BMP (made by ImageMagick) whose pixel bytes at 781 and 784 read as a GIF extension
// with its transparency flag on, as the program's own saved GIFs have them, and returns path.
std::string WriteGifLookalikeBmp(const std::string& path);

// The batch command, which lies beside the test program; Batch() quoted for a command line.
std::string BatchProgram();
std::string Batch();
// Runs the batch command with `arguments` (words of a shell command line): its exit code, and its
// standard error in place of its standard output.
CommandResult BatchErrors(const std::string& arguments);

}  // namespace vitrello::testing
