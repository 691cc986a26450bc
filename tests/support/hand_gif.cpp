// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/hand_gif.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace vitrello::testing {

namespace {

// Writes a GIF front to back into a byte vector: Build joins Header, Image and the trailer byte,
// and Image cuts the packed code stream from PackCodes into length-prefixed blocks. Field values
// go in as given, unchecked, so a caller can describe broken files.
void Table(GifBytes& out, int entries) {
  for (int i = 0; i < entries; ++i) {
    out.insert(out.end(), {static_cast<std::uint8_t>(40 * i), static_cast<std::uint8_t>(255 - 40 * i),
                           static_cast<std::uint8_t>(7 * i)});
  }
}

// The field n stands for 2^(n+1) entries: 4 gives 1. Entries must be a power of two from 2 up; 6
// would give 0, announcing two entries while Table writes six.
std::uint8_t SizeBits(int entries) { return static_cast<std::uint8_t>(std::countr_zero(unsigned(entries)) - 1); }

// Low byte first: 300 becomes 0x2C, 0x01.
void Word(GifBytes& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

GifBytes HandGif::Header() const {
  GifBytes out{'G', 'I', 'F', '8', '9', 'a'};
  Word(out, screenWidth);
  Word(out, screenHeight);
  out.push_back(globalEntries ? static_cast<std::uint8_t>(0x80 | SizeBits(globalEntries)) : 0);
  out.push_back(static_cast<std::uint8_t>(background));
  out.push_back(0);
  Table(out, globalEntries);
  return out;
}

GifBytes HandGif::Image() const {
  GifBytes out{0x2C};
  Word(out, left);
  Word(out, top);
  Word(out, width);
  Word(out, height);
  out.push_back(localEntries ? static_cast<std::uint8_t>(0x80 | SizeBits(localEntries)) : 0);
  Table(out, localEntries);
  out.push_back(static_cast<std::uint8_t>(codeSize));
  GifBytes data = PackCodes();
  // A block's length is a single byte, so 300 bytes go out as blocks of 255 and 45; no codes means
  // no block.
  for (std::size_t at = 0; at < data.size(); at += 255) {
    std::size_t count = std::min<std::size_t>(255, data.size() - at);
    out.push_back(static_cast<std::uint8_t>(count));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + count));
  }
  // Without this zero, the trailer that Build appends stands where a reader expects the next
  // block's length.
  if (endData) out.push_back(0);
  return out;
}

GifBytes HandGif::Build() const {
  GifBytes out = Header();
  GifBytes image = Image();
  out.insert(out.end(), image.begin(), image.end());
  out.push_back(0x3B);
  return out;
}

GifBytes HandGif::PackCodes() const {
  int clear = 1 << codeSize;
  int bits = codeSize + 1;
  int next = clear + 2;
  bool first = true;
  std::uint32_t buffer = 0;
  int filled = 0;
  GifBytes data;
  for (int code : codes) {
    // At most 7 bits are left over before a code of up to 12, so 32 bits are enough.
    buffer |= static_cast<std::uint32_t>(code) << filled;
    filled += bits;
    for (; filled >= 8; filled -= 8, buffer >>= 8) data.push_back(static_cast<std::uint8_t>(buffer));
    if (code == clear) {
      bits = codeSize + 1;
      next = clear + 2;
      first = true;
    } else if (code != clear + 1 && !std::exchange(first, false) && next < 4096 && ++next == (1 << bits) &&
               bits < 12) {
      // The first code after a clear adds no table entry. With codeSize 2, codes 4, 0, 1, 2 take
      // `next` from 6 to 8, so the code after them is 4 bits wide.
      ++bits;
    }
  }
  // The last partial byte is filled up with zero bits.
  if (filled > 0) data.push_back(static_cast<std::uint8_t>(buffer));
  return data;
}

GifBytes GraphicControl(int packed, int delay, int transparentIndex) {
  GifBytes out{0x21, 0xF9, 0x04, static_cast<std::uint8_t>(packed)};
  Word(out, delay);
  out.push_back(static_cast<std::uint8_t>(transparentIndex));
  out.push_back(0);
  return out;
}

GifBytes LoopExtension(int loops) {
  GifBytes out{0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01};
  Word(out, loops);
  out.push_back(0);
  return out;
}

}  // namespace vitrello::testing
