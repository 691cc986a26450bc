// SPDX-License-Identifier: GPL-3.0-or-later
// What the JPEG tests share: marker codes, the segments before the first scan, a picture to encode, and
// the text of a refusal.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "codecs/jpeg_codec.h"
#include "picture/image.h"
#include "tests/support/test_images.h"

namespace vitrello::testing::jpeg {

using Bytes = std::vector<std::uint8_t>;

// Marker codes, the byte after 0xFF.
inline constexpr std::uint8_t kSof0 = 0xC0;  // baseline frame header
inline constexpr std::uint8_t kSof2 = 0xC2;  // progressive frame header
inline constexpr std::uint8_t kSos = 0xDA;   // start of scan
inline constexpr std::uint8_t kEoi = 0xD9;   // end of image
inline constexpr std::uint8_t kApp14 = 0xEE;  // Adobe: colour transform in its last byte
// Fields of a frame header, from its marker.
inline constexpr std::size_t kSofHeightField = 5;      // u16 big-endian
inline constexpr std::size_t kSofWidthField = 7;       // u16 big-endian
inline constexpr std::size_t kSofComponentsField = 9;  // count, then 3 bytes per component: id, sampling, table

// The segments before the first scan: where each marker lies.
struct Segment {
  std::uint8_t marker;
  std::size_t at;      // the 0xFF
  std::size_t length;  // the length field's value
};

inline std::vector<Segment> HeaderSegments(const Bytes& file) {
  std::vector<Segment> segments;
  for (std::size_t at = 2; at + 4 <= file.size() && file[at] == 0xFF;) {
    Segment segment{file[at + 1], at, std::size_t(file[at + 2] << 8 | file[at + 3])};
    segments.push_back(segment);
    if (segment.marker == kSos) break;
    at += 2 + segment.length;
  }
  return segments;
}

inline const Segment* FindSegment(const std::vector<Segment>& segments, std::uint8_t marker) {
  auto found = std::find_if(segments.begin(), segments.end(), [&](const Segment& s) { return s.marker == marker; });
  return found == segments.end() ? nullptr : &*found;
}

// A true-colour picture with smooth areas and a few edges.
inline Image Picture(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool band = (x / 5 + y / 3) % 3 == 0;
      image.pixels.push_back(static_cast<std::uint8_t>(band ? 230 : 20 + 15 * x % 200));
      image.pixels.push_back(static_cast<std::uint8_t>(40 + 25 * y % 180));
      image.pixels.push_back(static_cast<std::uint8_t>(band ? 60 : 200 - 9 * (x + y) % 150));
    }
  }
  return image;
}

using testing::LargestDifference;

inline double MeanDifference(const Image& a, const Image& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
  return sum / static_cast<double>(a.pixels.size());
}

inline std::string InvalidPictureText(const Bytes& file) {
  try {
    DecodeJpeg(file);
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.Number(), kErrInvalidPicture) << error.Text();
    return error.Text();
  }
  ADD_FAILURE() << "decoded without an error";
  return {};
}

}  // namespace vitrello::testing::jpeg
