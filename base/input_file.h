// SPDX-License-Identifier: GPL-3.0-or-later
// A file opened for reading as a decoder needs it: its first bytes, then positioned reads of what the
// format asks for, and a buffered walk through it. Failures are run-time errors naming the path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vitrello {

class InputFile {
 public:
  // Opens path for reading without waiting on a pipe; raises as RaiseFileError for a failing open, and
  // 75 (saying what it is) for what is not a regular file.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& Path() const { return path_; }
  // The length the file system states; kUnknownLength for a file it states as empty, which may still
  // hold bytes (those in /proc).
  static constexpr std::uint64_t kUnknownLength = UINT64_MAX;
  std::uint64_t Length() const { return length_; }

  // Reads up to into.size() bytes at offset and returns how many it read: fewer only where the file
  // ends. Raises the file error of a failing read.
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into);

  // Extends bytes, the file's first bytes, to its first `end` bytes, or to all it holds when it ends
  // first (read to its end whatever its stated length). Raises 7 "Out of memory", naming the path and
  // the limit, when more than maxBytes would be needed.
  void ReadStart(std::vector<std::uint8_t>& bytes, std::uint64_t end, std::uint64_t maxBytes);

 private:
  std::string path_;
  int fd_ = -1;
  std::uint64_t length_ = kUnknownLength;
};

// A buffered walk through a file from an offset, one byte or a skip at a time. Next() gives -1 at the
// file's end.
class FileWalk {
 public:
  FileWalk(InputFile& file, std::uint64_t offset) : file_(file), bufferStart_(offset) {}

  std::uint64_t Offset() const { return bufferStart_ + at_; }
  int Next() {
    if (at_ == filled_ && !Refill()) return -1;
    return buffer_[at_++];
  }
  void Skip(std::uint64_t count);

 private:
  bool Refill();

  InputFile& file_;
  std::array<std::uint8_t, 64 << 10> buffer_{};
  std::uint64_t bufferStart_;
  std::size_t at_ = 0;
  std::size_t filled_ = 0;
};

// "1 GiB" for a whole number of GiB or MiB, else the bytes.
std::string ByteCountText(std::uint64_t bytes);

}  // namespace vitrello
