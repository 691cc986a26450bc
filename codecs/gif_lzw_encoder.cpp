// SPDX-License-Identifier: GPL-3.0-or-later
// giflib's LZW encoding with a string table that stays in the first-level cache and codes packed 32
// bits at a time.
#include "codecs/gif_lzw_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vitrello {

namespace {

constexpr int kCodeSize = 8;                  // the minimum code size: 8-bit indices
constexpr std::uint32_t kClearCode = 1 << kCodeSize;  // 256
constexpr std::uint32_t kEndCode = kClearCode + 1;    // 257
constexpr std::uint32_t kFirstFreeCode = kEndCode + 1;  // 258
constexpr std::uint32_t kTableLimit = 4095;   // a clear code is due when the next code reaches it
constexpr std::size_t kSubBlock = 255;

// The string table: a code for each (prefix code, next index) met since the last clear code, open
// addressing with linear probing; each slot holds the key in its high 20 bits and the code in its low
// 12. It holds at most kTableLimit - kFirstFreeCode entries, under half of its slots.
class StringTable {
 public:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // key 0xFFFFF: no prefix is 4095
  static constexpr int kCodeBits = 12;

  StringTable() { Clear(); }
  void Clear() { slots_.fill(kEmpty); }
  // A prefix code and the index that follows it, in 20 bits.
  static std::uint32_t Key(std::uint32_t prefix, std::uint32_t index) { return (prefix << 8) | index; }
  // The slot that holds the key, or the empty one where it goes.
  std::uint32_t& SlotOf(std::uint32_t key) {
    std::uint32_t slot = (key * 2654435761u) >> (32 - kSlotBits);
    while (slots_[slot] != kEmpty && (slots_[slot] >> kCodeBits) != key) slot = (slot + 1) & (kSlots - 1);
    return slots_[slot];
  }

 private:
  static constexpr int kSlotBits = 14;
  static constexpr std::uint32_t kSlots = 1u << kSlotBits;

  std::array<std::uint32_t, kSlots> slots_;
};

// Codes packed least significant bit first into sub-blocks, with giflib's rule for the code width.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  // Writes code at the present width; widens the codes that follow once the table has outgrown it.
  void Put(std::uint32_t code, std::uint32_t nextCode) {
    bits_ |= std::uint64_t{code} << pending_;
    pending_ += width_;
    if (pending_ >= 32) {
      const auto word = static_cast<std::uint32_t>(bits_);
      const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                     static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
      std::memcpy(block_.data() + length_, bytes, 4);
      length_ += 4;
      bits_ >>= 32;
      pending_ -= 32;
      if (length_ >= kSubBlock) WriteBlock();
    }
    if (nextCode >= (1u << width_)) ++width_;
  }
  void ResetWidth() { width_ = kCodeSize + 1; }
  // The last bits, the last sub-block and the empty one.
  void Finish() {
    for (; pending_ > 0; pending_ -= 8, bits_ >>= 8) {
      block_[length_++] = static_cast<std::uint8_t>(bits_);
      if (length_ >= kSubBlock) WriteBlock();
    }
    if (length_ > 0) {
      out_.push_back(static_cast<std::uint8_t>(length_));
      out_.insert(out_.end(), block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(length_));
    }
    out_.push_back(0);
  }

 private:
  // Writes a full sub-block and keeps the bytes past it.
  void WriteBlock() {
    out_.push_back(static_cast<std::uint8_t>(kSubBlock));
    out_.insert(out_.end(), block_.begin(), block_.begin() + kSubBlock);
    std::memmove(block_.data(), block_.data() + kSubBlock, length_ - kSubBlock);
    length_ -= kSubBlock;
  }

  std::vector<std::uint8_t>& out_;
  std::uint64_t bits_ = 0;
  int pending_ = 0;  // bits in bits_ not yet written
  int width_ = kCodeSize + 1;
  std::array<std::uint8_t, kSubBlock + 4> block_{};
  std::size_t length_ = 0;  // bytes in block_
};

// For each index, the codes of the runs of it known, of 2, 3, ... pixels: a string that starts with a run
// of one index, the bulk of a flat picture, finds its code there a whole run of pixels at once.
class RunCodes {
 public:
  RunCodes() { Forget(); }
  void Forget() {
    for (std::uint32_t index = 0; index < 256; ++index) codes_[index].clear(), longest_[index] = index;
  }
  // A new code for current's string and then index: when that string is the longest run of the index
  // known, the new one is the next run.
  void Note(std::uint32_t current, std::uint32_t index, std::uint32_t code) {
    if (current != longest_[index]) return;
    codes_[index].push_back(static_cast<std::uint16_t>(code));
    longest_[index] = code;
  }
  // For a string starting at pixel, of code `current` (the pixel's index): where the pixels after it
  // repeat the index, current becomes the code of as many of them as the longest run known takes. Returns
  // the string's last pixel.
  const std::uint8_t* Take(const std::uint8_t* pixel, const std::uint8_t* end, std::uint32_t& current) const {
    const std::vector<std::uint16_t>& codes = codes_[current];
    if (codes.empty() || pixel + 1 == end || pixel[1] != current) return pixel;
    const std::uint8_t* const limit = pixel + std::min<std::size_t>(codes.size() + 1, end - pixel);
    const std::uint8_t* last = pixel + 1;
    while (last + 1 != limit && last[1] == current) ++last;
    current = codes[static_cast<std::size_t>(last - pixel) - 1];
    return last;
  }

 private:
  std::array<std::vector<std::uint16_t>, 256> codes_;
  std::array<std::uint32_t, 256> longest_;  // the code of the longest run of each index, the index itself at first
};

// Room in out for the most the data of `pixels` can take, so that it is never copied as it grows: a code
// of at most 12 bits a pixel, the clear and end codes, and a length byte a sub-block.
void ReserveForData(std::vector<std::uint8_t>& out, std::size_t pixels) {
  const std::size_t codes = pixels + pixels / (kTableLimit - kFirstFreeCode) + 3;
  const std::size_t bytes = codes * 3 / 2 + 1;
  out.reserve(out.size() + bytes + bytes / kSubBlock + 2);
}

}  // namespace

void AppendLzwImageData(std::span<const std::uint8_t> indices, std::vector<std::uint8_t>& out) {
  out.push_back(kCodeSize);
  ReserveForData(out, indices.size());
  CodeWriter writer(out);
  StringTable table;
  std::uint32_t nextCode = kFirstFreeCode;
  writer.Put(kClearCode, nextCode);
  if (indices.empty()) {
    writer.Put(kEndCode, nextCode);
    writer.Finish();
    return;
  }
  RunCodes runs;
  const std::uint8_t* pixel = indices.data();
  const std::uint8_t* const end = pixel + indices.size();
  std::uint32_t current = *pixel;  // the code of the longest string known so far
  while (++pixel != end) {
    const std::uint32_t index = *pixel;
    const std::uint32_t key = StringTable::Key(current, index);
    std::uint32_t& slot = table.SlotOf(key);
    if (slot != StringTable::kEmpty) {
      current = slot & ((1u << StringTable::kCodeBits) - 1);
      continue;
    }
    writer.Put(current, nextCode);
    if (nextCode >= kTableLimit) {
      writer.Put(kClearCode, nextCode);
      nextCode = kFirstFreeCode;
      writer.ResetWidth();
      table.Clear();
      runs.Forget();
    } else {
      runs.Note(current, index, nextCode);
      slot = (key << StringTable::kCodeBits) | nextCode++;
    }
    current = index;
    pixel = runs.Take(pixel, end, current);
  }
  writer.Put(current, nextCode);
  writer.Put(kEndCode, nextCode);
  writer.Finish();
}

}  // namespace vitrello
