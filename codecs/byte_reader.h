// SPDX-License-Identifier: GPL-3.0-or-later
// A bounds-checked little-endian reader over bytes in memory. Reading past the end raises 481
// "Invalid picture" naming the format, what was being read and the offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "picture/image.h"

namespace vitrello {

class ByteReader {
 public:
  // format names the file type in messages ("BMP"); offsets count from the start of bytes.
  ByteReader(std::span<const std::uint8_t> bytes, std::string_view format) : bytes_(bytes), format_(format) {}

  std::size_t Offset() const { return offset_; }
  std::size_t Size() const { return bytes_.size(); }
  std::size_t Remaining() const { return bytes_.size() - offset_; }
  bool AtEnd() const { return offset_ == bytes_.size(); }
  const std::string& Format() const { return format_; }

  // Moves to offset; raises when it lies past the end (the end itself is allowed).
  void Seek(std::size_t offset, std::string_view what) {
    if (offset > bytes_.size()) {
      RaiseInvalidPicture(format_, std::string(what) + " offset " + std::to_string(offset) +
                                       " is past the end of the " + std::to_string(bytes_.size()) +
                                       "-byte file");
    }
    offset_ = offset;
  }

  // Raises unless count more bytes are there to read.
  void Need(std::size_t count, std::string_view what) const {
    if (count > Remaining()) {
      RaiseInvalidPicture(format_, "data ends at offset " + std::to_string(bytes_.size()) + " in the " +
                                       std::string(what) + " (" + std::to_string(count) +
                                       " bytes needed at offset " + std::to_string(offset_) + ")");
    }
  }

  std::uint8_t U8(std::string_view what) {
    Need(1, what);
    return bytes_[offset_++];
  }
  std::uint16_t Le16(std::string_view what) {
    Need(2, what);
    std::uint16_t value = static_cast<std::uint16_t>(bytes_[offset_] | (bytes_[offset_ + 1] << 8));
    offset_ += 2;
    return value;
  }
  std::uint32_t Le32(std::string_view what) {
    Need(4, what);
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | bytes_[offset_ + static_cast<std::size_t>(i)];
    offset_ += 4;
    return value;
  }
  std::int32_t LeS32(std::string_view what) { return static_cast<std::int32_t>(Le32(what)); }

  // The next count bytes, which the reader moves past.
  std::span<const std::uint8_t> Bytes(std::size_t count, std::string_view what) {
    Need(count, what);
    std::span<const std::uint8_t> part = bytes_.subspan(offset_, count);
    offset_ += count;
    return part;
  }
  void Skip(std::size_t count, std::string_view what) { Bytes(count, what); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::string format_;
  std::size_t offset_ = 0;
};

}  // namespace vitrello
