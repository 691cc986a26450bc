// SPDX-License-Identifier: GPL-3.0-or-later
// What the TIFF tests share: the tags they look at, reading a tag of the first directory (TIFF or
// BigTIFF, either byte order) and setting one (little-endian, as ImageMagick writes them), a picture to
// write, and command lines with their files filled in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/byte_file.h"
#include "picture/image.h"
#include "tests/support/test_images.h"
#include "tests/support/test_files.h"

namespace vitrello::testing::tiff {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t kWidthTag = 256;
inline constexpr std::uint16_t kLengthTag = 257;
inline constexpr std::uint16_t kBitsTag = 258;
inline constexpr std::uint16_t kCompressionTag = 259;
inline constexpr std::uint16_t kPhotometricTag = 262;
inline constexpr std::uint16_t kStripOffsetsTag = 273;
inline constexpr std::uint16_t kOrientationTag = 274;
inline constexpr std::uint16_t kSamplesTag = 277;
inline constexpr std::uint16_t kRowsPerStripTag = 278;
inline constexpr std::uint16_t kStripByteCountsTag = 279;
inline constexpr std::uint16_t kPlanarTag = 284;
inline constexpr std::uint16_t kWhitePointTag = 318;
inline constexpr std::uint16_t kColormapTag = 320;
inline constexpr std::uint16_t kTileByteCountsTag = 325;
inline constexpr std::uint16_t kSampleFormatTag = 339;
inline constexpr std::uint16_t kTypeShort = 3;
inline constexpr std::uint16_t kTypeLong8 = 16;
inline constexpr std::size_t kFirstIfdOffset = 4;  // u32 in TIFF; BigTIFF has it as u64 at 8

// One entry of the first directory: where it lies and how its values are laid out.
struct Entry {
  std::size_t at = 0;  // the entry in the file
  std::uint16_t type = 0;
  std::uint64_t count = 0;
  bool bigEndian = false;
  bool bigTiff = false;

  std::size_t ValueSize() const { return type == kTypeShort ? 2 : type == kTypeLong8 ? 8 : 4; }
  std::size_t FieldSize() const { return bigTiff ? 8 : 4; }
  // Where the first value lies: inside the entry, or at its offset.
  std::size_t ValuesAt(const Bytes& file) const {
    std::size_t field = at + 4 + FieldSize();
    return count * ValueSize() <= FieldSize() ? field : GetUint(file, field, FieldSize(), bigEndian);
  }
};

inline std::optional<Entry> FindEntry(const Bytes& file, std::uint16_t tag) {
  const bool bigEndian = file.at(0) == 'M';
  const bool bigTiff = GetUint(file, 2, 2, bigEndian) == 43;
  const std::size_t countSize = bigTiff ? 8 : 2;
  const std::size_t entrySize = bigTiff ? 20 : 12;
  const std::size_t ifd = bigTiff ? GetUint(file, 8, 8, bigEndian) : GetUint(file, kFirstIfdOffset, 4, bigEndian);
  const std::uint64_t entries = GetUint(file, ifd, countSize, bigEndian);
  for (std::size_t i = 0; i < entries; ++i) {
    std::size_t at = ifd + countSize + i * entrySize;
    if (GetUint(file, at, 2, bigEndian) != tag) continue;
    return Entry{at, static_cast<std::uint16_t>(GetUint(file, at + 2, 2, bigEndian)),
                 GetUint(file, at + 4, bigTiff ? 8 : 4, bigEndian), bigEndian, bigTiff};
  }
  return std::nullopt;
}

// The first value of a SHORT, LONG or LONG8 tag.
inline std::uint64_t TagValue(const Bytes& file, std::uint16_t tag) {
  std::optional<Entry> entry = FindEntry(file, tag);
  EXPECT_TRUE(entry) << tag;
  if (!entry) return 0;
  return GetUint(file, entry->ValuesAt(file), entry->ValueSize(), entry->bigEndian);
}

// Sets the first value of a SHORT, LONG or LONG8 tag of a little-endian TIFF or BigTIFF.
inline void SetTag(Bytes& file, std::uint16_t tag, std::uint32_t value) {
  std::optional<Entry> entry = FindEntry(file, tag);
  ASSERT_TRUE(entry) << tag;
  ASSERT_FALSE(entry->bigEndian);
  std::size_t at = entry->ValuesAt(file);
  if (entry->ValueSize() == 2) {
    PutLe16(file, at, static_cast<std::uint16_t>(value));
  } else {
    PutLe32(file, at, value);
    if (entry->ValueSize() == 8) PutLe32(file, at + 4, 0);
  }
}

// A true-colour picture of `colors` distinct colours.
inline Image Picture(int width, int height, int colors, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::vector<Rgb> palette;
  for (int i = 0; i < colors; ++i) {
    palette.push_back(Rgb{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                          static_cast<std::uint8_t>(random())});
  }
  Image image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgb c = palette[static_cast<std::size_t>((x * 3 + y * 5 + x * y) % colors)];
      image.pixels.insert(image.pixels.end(), {c.red, c.green, c.blue});
    }
  }
  return image;
}

// The command with IN and OUT replaced by the quoted paths.
inline std::string FillIn(std::string command, const std::string& in, const std::string& out) {
  for (auto [token, path] : {std::pair<std::string, std::string>{"IN", in}, {"OUT", out}}) {
    for (std::size_t at = command.find(token); at != std::string::npos; at = command.find(token, at)) {
      command.replace(at, token.size(), Quote(path));
      at += Quote(path).size();
    }
  }
  return command;
}

using testing::LargestDifference;

}  // namespace vitrello::testing::tiff
