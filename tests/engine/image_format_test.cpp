// SPDX-License-Identifier: GPL-3.0-or-later
// Formats told by a file's first bytes and by a name's extension.
#include "codecs/image_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vitrello {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs two lookups over tables of cases: FormatOfBytes tells a format from a file's leading bytes,
// and FormatOfExtension tells it from the end of a path. Neither is given the other's input, so a
// name and its contents may disagree. Near misses stand beside the accepted cases to fix how many
// bytes a signature needs and which values it admits.
TEST(ImageFormat, SignaturesAndExtensions) {
  struct BytesCase {
    Bytes start;
    ImageFormat format;
  };
  // PCX is told by three bytes: 0A 05 01 and 0A 00 00 pass, version 6 and encoding 2 are refused,
  // and 0A 05 alone is too short. In TIFF the number after the byte order mark must follow that
  // order, so II takes 2A 00 and MM takes 00 2A. The RIFF length does not matter: FF FF FF FF
  // passes as long as WEBP follows it.
  for (const BytesCase& c : std::vector<BytesCase>{
           {{'G', 'I', 'F', '8', '7', 'a', 1}, ImageFormat::kGif},
           {{'G', 'I', 'F', '8', '9', 'a'}, ImageFormat::kGif},
           {{'G', 'I', 'F', '8', '8', 'a'}, ImageFormat::kUnknown},
           {{'B', 'M', 0}, ImageFormat::kBmp},
           {{0xFF, 0xD8, 0xFF, 0xE0}, ImageFormat::kJpeg},
           {{0xFF, 0xD8}, ImageFormat::kUnknown},
           {{'I', 'I', '*', 0}, ImageFormat::kTiff},
           {{'M', 'M', 0, '*'}, ImageFormat::kTiff},
           {{'I', 'I', 0, '*'}, ImageFormat::kUnknown},
           {{'I', 'I', '+', 0}, ImageFormat::kTiff},
           {{'M', 'M', 0, '+'}, ImageFormat::kTiff},
           {{'M', 'M', '+', 0}, ImageFormat::kUnknown},
           {{0x0A, 5, 1, 8}, ImageFormat::kPcx},
           {{0x0A, 0, 0}, ImageFormat::kPcx},
           {{0x0A, 6, 1}, ImageFormat::kUnknown},
           {{0x0A, 5, 2}, ImageFormat::kUnknown},
           {{0x0A, 5}, ImageFormat::kUnknown},
           {{0x89, 'P', 'N', 'G'}, ImageFormat::kUnknown},
           {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, ImageFormat::kPng},
           {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}, ImageFormat::kPng},
           {{0x89, 'P', 'N', 'G', 0x0A, 0x0A, 0x1A, 0x0A}, ImageFormat::kUnknown},
           {{'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'E', 'B', 'P'}, ImageFormat::kWebp},
           {{'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'E', 'B', 'P', 'V'}, ImageFormat::kWebp},
           {{'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A', 'V', 'E'}, ImageFormat::kUnknown},
           {{'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'E', 'B'}, ImageFormat::kUnknown},
           {{'R', 'I', 'F', 'X', 0x24, 0, 0, 0, 'W', 'E', 'B', 'P'}, ImageFormat::kUnknown},
           {{}, ImageFormat::kUnknown},
       }) {
    EXPECT_EQ(FormatOfBytes(c.start), c.format) << ::testing::PrintToString(c.start);
  }
  struct NameCase {
    std::string path;
    ImageFormat format;
  };
  // Only the last extension of the last path component counts, in any letter case: "f.gif.bak" and
  // "dir.gif/file" are both unknown.
  for (const NameCase& c : std::vector<NameCase>{
           {"a.bmp", ImageFormat::kBmp},      {"/x/y/A.BMP", ImageFormat::kBmp},  {"b.Gif", ImageFormat::kGif},
           {"c.jpg", ImageFormat::kJpeg},     {"c.JPEG", ImageFormat::kJpeg},     {"d.tif", ImageFormat::kTiff},
           {"d.TIFF", ImageFormat::kTiff},    {"e.pCx", ImageFormat::kPcx},       {"f.gif.bak", ImageFormat::kUnknown},
           {"g.png", ImageFormat::kPng},      {"G.PnG", ImageFormat::kPng},       {"g.png.tmp", ImageFormat::kUnknown},
           {"i.webp", ImageFormat::kWebp},    {"I.WebP", ImageFormat::kWebp},     {"i.webp.part", ImageFormat::kUnknown},
           {"noextension", ImageFormat::kUnknown},
           {"dir.gif/file", ImageFormat::kUnknown},                               {"h.jpe", ImageFormat::kUnknown},
       }) {
    EXPECT_EQ(FormatOfExtension(c.path), c.format) << c.path;
  }
}


}  // namespace
}  // namespace vitrello
