// SPDX-License-Identifier: GPL-3.0-or-later
// giflib's LZW encoding with a table that is quick to search and to clear.
#include "codecs/gif_lzw_encoder.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vitrello {

namespace {

constexpr int kCodeSize = 8;                       // the minimum code size: 8-bit indices
constexpr int kClearCode = 1 << kCodeSize;         // 256
constexpr int kEndCode = kClearCode + 1;           // 257
constexpr int kFirstFreeCode = kEndCode + 1;       // 258
constexpr int kTableLimit = 4095;                  // a clear code is due when the next code reaches it
constexpr int kLargestCode = 4095;
constexpr std::size_t kSubBlock = 255;
constexpr std::uint32_t kNoExtension = 0xFFFFFFFF;  // no index is 0xFFFF

// The string table: a code for each (prefix code, next index) met so far, open addressing with linear
// probing; each slot holds the key in its high 20 bits and the code in its low 12. It holds at most
// kTableLimit - kFirstFreeCode entries, under half of its slots.
class StringTable {
 public:
  StringTable() { Clear(); }
  void Clear() { slots_.fill(kEmpty); }
  // The code of the key, or -1.
  int Find(std::uint32_t key) const {
    for (std::size_t slot = Slot(key);; slot = (slot + 1) & (kSlots - 1)) {
      const std::uint32_t entry = slots_[slot];
      if ((entry >> kCodeBits) == key) return static_cast<int>(entry & kCodeMask);
      if (entry == kEmpty) return -1;
    }
  }
  void Insert(std::uint32_t key, int code) {
    std::size_t slot = Slot(key);
    while (slots_[slot] != kEmpty) slot = (slot + 1) & (kSlots - 1);
    slots_[slot] = (key << kCodeBits) | static_cast<std::uint32_t>(code);
  }
  // A prefix code and the index that follows it, in 20 bits.
  static std::uint32_t Key(int prefix, std::uint8_t index) { return (static_cast<std::uint32_t>(prefix) << 8) | index; }

 private:
  static constexpr std::size_t kSlotBits = 13;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  static constexpr int kCodeBits = 12;
  static constexpr std::uint32_t kCodeMask = (1u << kCodeBits) - 1;
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // key 0xFFFFF: prefix 4095 is never one
  static std::size_t Slot(std::uint32_t key) { return (key * 2654435761u) >> (32 - kSlotBits); }

  std::array<std::uint32_t, kSlots> slots_;
};

// Codes packed least significant bit first into sub-blocks, with giflib's rule for the code width.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  // Writes code at the present width; widens the codes that follow once the table has outgrown it.
  void Put(int code, int nextCode) {
    bits_ |= static_cast<std::uint64_t>(code) << pending_;
    pending_ += width_;
    while (pending_ >= 8) {
      PutByte(static_cast<std::uint8_t>(bits_));
      bits_ >>= 8;
      pending_ -= 8;
    }
    if (nextCode >= (1 << width_) && code <= kLargestCode) ++width_;
  }
  void ResetWidth() { width_ = kCodeSize + 1; }
  // The last bits, the last sub-block and the empty one.
  void Finish() {
    while (pending_ > 0) {
      PutByte(static_cast<std::uint8_t>(bits_));
      bits_ >>= 8;
      pending_ -= 8;
    }
    if (blockLength_ > 0) WriteBlock();
    out_.push_back(0);
  }

 private:
  void PutByte(std::uint8_t byte) {
    if (blockLength_ == kSubBlock) WriteBlock();
    block_[blockLength_++] = byte;
  }
  void WriteBlock() {
    out_.push_back(static_cast<std::uint8_t>(blockLength_));
    out_.insert(out_.end(), block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(blockLength_));
    blockLength_ = 0;
  }

  std::vector<std::uint8_t>& out_;
  std::uint64_t bits_ = 0;
  int pending_ = 0;  // bits in bits_ not yet written
  int width_ = kCodeSize + 1;
  std::array<std::uint8_t, kSubBlock> block_{};
  std::size_t blockLength_ = 0;
};

// What the encoder knows of the strings met so far: the table of every one, and two shortcuts into it.
// For each code, the last string made from it and one more index; and for each index, the codes of the
// runs of it known, of 2, 3, ... pixels. Runs of one index, the bulk of a flat picture, find their code
// there rather than in the table, a whole run of pixels at once.
struct KnownStrings {
  KnownStrings() { lastExtension.fill(kNoExtension); }

  void Clear() {
    table.Clear();
    lastExtension.fill(kNoExtension);
    for (std::vector<std::uint16_t>& codes : runCodes) codes.clear();
  }
  // The code of the string of `current` followed by index (whose key is `key`), or -1.
  int Find(int current, std::uint8_t index, std::uint32_t key) const {
    const std::uint32_t extension = lastExtension[static_cast<std::size_t>(current)];
    const int known = (extension >> 16) == index ? static_cast<int>(extension & 0xFFFF) : -1;
    return known >= 0 ? known : table.Find(key);
  }
  // The string of `key` becomes `code`; `run` when it is a run of index alone.
  void Add(std::uint32_t key, std::uint8_t index, bool run, int code) {
    if (run) runCodes[index].push_back(static_cast<std::uint16_t>(code));
    lastExtension[key >> 8] = (std::uint32_t{index} << 16) | static_cast<std::uint32_t>(code);
    table.Insert(key, code);
  }

  StringTable table;
  std::array<std::uint32_t, kLargestCode + 1> lastExtension;
  std::array<std::vector<std::uint16_t>, 256> runCodes;
};

}  // namespace

void AppendLzwImageData(std::span<const std::uint8_t> indices, std::vector<std::uint8_t>& out) {
  out.push_back(kCodeSize);
  out.reserve(out.size() + indices.size() / 2 + 64);
  CodeWriter writer(out);
  KnownStrings known;
  int nextCode = kFirstFreeCode;
  writer.Put(kClearCode, nextCode);
  if (indices.empty()) {
    writer.Put(kEndCode, nextCode);
    writer.Finish();
    return;
  }
  int current = indices[0];
  int runIndex = indices[0];  // the index of which current's string is a run, or -1
  std::size_t runLength = 1;
  std::size_t i = 1;
  while (i < indices.size()) {
    const std::uint8_t index = indices[i];
    const std::vector<std::uint16_t>& runCodes = known.runCodes[index];
    if (runIndex == index && runLength < runCodes.size() + 1) {
      // As many more pixels of the run as the longest run string known takes, one lookup each.
      const std::size_t limit = std::min(indices.size(), i + (runCodes.size() + 1 - runLength));
      std::size_t end = i;
      while (end < limit && indices[end] == index) ++end;
      runLength += end - i;
      current = runCodes[runLength - 2];
      i = end;
      continue;
    }
    ++i;
    const std::uint32_t key = StringTable::Key(current, index);
    if (const int code = known.Find(current, index, key); code >= 0) {
      current = code;
      if (runIndex != index) runIndex = -1;
      ++runLength;
      continue;
    }
    writer.Put(current, nextCode);
    if (nextCode >= kTableLimit) {
      writer.Put(kClearCode, nextCode);
      nextCode = kFirstFreeCode;
      writer.ResetWidth();
      known.Clear();
    } else {
      known.Add(key, index, runIndex == index, nextCode++);
    }
    current = index;
    runIndex = index;
    runLength = 1;
  }
  writer.Put(current, nextCode);
  writer.Put(kEndCode, nextCode);
  writer.Finish();
}

}  // namespace vitrello
