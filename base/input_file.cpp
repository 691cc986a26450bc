// SPDX-License-Identifier: GPL-3.0-or-later
// Reading an input file: open without waiting, positioned reads, the start of the file up to a limit,
// and the buffered walk.
#include "base/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/byte_file.h"
#include "base/runtime_error.h"

namespace vitrello {

InputFile::InputFile(const std::string& path) : path_(path) {
  // Non-blocking, so that opening a pipe with no writer does not hang; a regular file reads as usual.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) RaiseFileError(errno, path);
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    int error = errno;
    ::close(fd_);
    RaiseFileError(error, path);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd_);
    RaiseNotRegularFile(path, info.st_mode);
  }
  if (info.st_size > 0) length_ = static_cast<std::uint64_t>(info.st_size);
}

InputFile::~InputFile() { ::close(fd_); }

std::size_t InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  return ReadAtMost(fd_, offset, into, path_);
}

void InputFile::ReadStart(std::vector<std::uint8_t>& bytes, std::uint64_t end, std::uint64_t maxBytes) {
  // A file of unknown length is read in steps until it ends.
  constexpr std::uint64_t kStep = 1 << 20;
  const bool lengthKnown = length_ != kUnknownLength;
  while (bytes.size() < end) {
    std::uint64_t want = lengthKnown ? std::min(end, length_) : std::min(end, bytes.size() + kStep);
    if (want <= bytes.size()) return;
    if (want > maxBytes) {
      RaiseForFile(kErrOutOfMemory, path_,
                   std::to_string(want) + " bytes would have to be read, more than the " + ByteCountText(maxBytes) +
                       " limit");
    }
    std::size_t from = bytes.size();
    bytes.resize(static_cast<std::size_t>(want));
    std::size_t got = ReadAt(from, std::span<std::uint8_t>(bytes).subspan(from));
    bytes.resize(from + got);
    if (got == 0 || lengthKnown) return;  // the end, or the file shrank while being read
  }
}

void FileWalk::Skip(std::uint64_t count) {
  std::uint64_t left = filled_ - at_;
  if (count <= left) {
    at_ += static_cast<std::size_t>(count);
    return;
  }
  bufferStart_ += at_ + count;
  at_ = filled_ = 0;
}

bool FileWalk::Refill() {
  bufferStart_ += filled_;
  at_ = 0;
  filled_ = file_.ReadAt(bufferStart_, buffer_);
  return filled_ > 0;
}

std::string ByteCountText(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace vitrello
