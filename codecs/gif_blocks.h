// SPDX-License-Identifier: GPL-3.0-or-later
// The walk over a GIF's blocks that finds its images without decoding them, over a file or over bytes in
// memory alike; for the header check and the decoder of the GIF codec.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace vitrello::gif {

inline constexpr std::size_t kSignatureLength = 6;   // "GIF87a" or "GIF89a"
inline constexpr std::size_t kScreenWidthOffset = 6;   // u16
inline constexpr std::size_t kScreenHeightOffset = 8;  // u16
inline constexpr std::size_t kScreenPackedOffset = 10;  // global table flag, resolution, sort, table size
inline constexpr std::size_t kScreenEnd = 13;          // the global colour table follows, when there is one
inline constexpr int kExtensionIntroducer = 0x21;
inline constexpr int kImageSeparator = 0x2C;
inline constexpr int kTrailer = 0x3B;
inline constexpr std::uint64_t kImageDescriptorFields = 8;  // left, top, width, height before the packed byte

// The bytes of a colour table whose flag and size stand in a packed byte (of the screen or an image).
constexpr std::uint64_t TableBytes(int packed) {
  return (packed & 0x80) ? std::uint64_t{3} << ((packed & 7) + 1) : 0;
}

// What the walk finds from the end of the global colour table on.
struct Blocks {
  std::uint64_t images = 0;
  std::uint64_t imagePixels = 0;  // width x height of each image, added up
  std::uint64_t firstImageEnd = 0;  // one past the first image's data (its terminator), or where the walk ended
  std::uint64_t lastImageEnd = 0;   // the same for the last image
};

// Walks the blocks that start where `walk` stands, skipping each extension and image by its sub-blocks,
// up to the trailer, a block of no known kind or the end of the bytes. Walk has Next() (a byte, -1 at the
// end), Skip(count) and Offset().
template <typename Walk>
Blocks WalkBlocks(Walk& walk) {
  Blocks found;
  auto skipSubBlocks = [&] {
    for (int length = walk.Next(); length > 0; length = walk.Next()) walk.Skip(static_cast<std::uint64_t>(length));
  };
  for (;;) {
    const int block = walk.Next();
    if (block == kExtensionIntroducer) {
      walk.Next();  // the label
      skipSubBlocks();
      continue;
    }
    if (block != kImageSeparator) {
      if (found.images == 0) found.firstImageEnd = found.lastImageEnd = walk.Offset();
      return found;
    }
    std::uint64_t size[4] = {};
    for (std::uint64_t& field : size) {
      const int low = walk.Next();
      field = static_cast<std::uint64_t>(std::max(low, 0) + 256 * std::max(walk.Next(), 0));
    }
    walk.Skip(TableBytes(walk.Next()));
    walk.Next();  // the LZW minimum code size
    skipSubBlocks();
    ++found.images;
    found.imagePixels += size[2] * size[3];
    found.lastImageEnd = walk.Offset();
    if (found.images == 1) found.firstImageEnd = found.lastImageEnd;
  }
}

// A walk over bytes in memory, as FileWalk walks a file.
class SpanWalk {
 public:
  SpanWalk(std::span<const std::uint8_t> bytes, std::uint64_t offset) : bytes_(bytes), at_(offset) {}
  std::uint64_t Offset() const { return at_; }
  int Next() { return at_ < bytes_.size() ? bytes_[static_cast<std::size_t>(at_++)] : -1; }
  void Skip(std::uint64_t count) { at_ += count; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t at_;
};

}  // namespace vitrello::gif
