// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input copied into a private folder, and a GIF there copied to standard output.
#include "cli/standard_streams.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "base/byte_file.h"
#include "cli/interrupt_cleanup.h"

namespace vitrello::batch {

namespace {

// One byte more than the engine opens, so that an oversized input is refused as an oversized file is.
constexpr std::size_t kLongestInput = (std::size_t{1} << 30) + 1;

// Anything shorter than six bytes, empty input included, is no GIF; that test also keeps `begin()
// + 6` inside the vector.
bool StartsAsGif(const std::vector<std::uint8_t>& bytes) {
  static const std::string kGif87a = "GIF87a";
  static const std::string kGif89a = "GIF89a";
  if (bytes.size() < kGif87a.size()) return false;
  std::string start(bytes.begin(), bytes.begin() + 6);
  return start == kGif87a || start == kGif89a;
}

// write() may take only part of the bytes, so the loop moves on by what it took until none are
// left. A call interrupted by a signal is repeated from the same place.
void WriteAll(int fd, const std::uint8_t* bytes, std::size_t size, const std::string& name) {
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseFileError(errno, name);
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

// The folder goes last because remove() takes a directory only when it is empty. With no folder
// made, no path was set either.
StandardStreams::~StandardStreams() {
  if (folder_.empty()) return;
  RemovalList removals;
  for (const std::string& path : {input_, output_, folder_}) {
    if (path.empty()) continue;
    ::remove(path.c_str());
    removals.Remove(path);
  }
}

// The lock lets concurrent first calls make one folder between them. `folder_` is set only after
// mkdtemp succeeds, so a later call tries again after a failure.
std::string StandardStreams::File(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (folder_.empty()) {
    const char* base = ::getenv("TMPDIR");
    std::string temporary = base != nullptr && *base != '\0' ? base : "/tmp";
    std::string folder = temporary + "/vitrello-batch.XXXXXX";
    RemovalList removals;
    if (::mkdtemp(folder.data()) == nullptr) RaiseFileError(errno, temporary);
    removals.Add(folder);
    folder_ = folder;
  }
  return folder_ + "/" + name;
}

// The input is gathered in memory first, because the copy's name depends on its first six bytes.
std::string StandardStreams::ReadStandardInput() {
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 65536> buffer{};
  while (bytes.size() < kLongestInput) {
    ssize_t n = ::read(STDIN_FILENO, buffer.data(), std::min(buffer.size(), kLongestInput - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseFileError(errno, "standard input");
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
  }
  std::string path = File(StartsAsGif(bytes) ? "standard-input.gif" : "standard-input");
  int fd = -1;
  {
    RemovalList removals;
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) RaiseFileError(errno, path);
    removals.Add(path);
    // Set before the bytes are written, so that the destructor also removes a copy whose writing
    // failed.
    input_ = path;
  }
  try {
    WriteAll(fd, bytes.data(), bytes.size(), path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  // close() can be the first call to report a failed write, so its result counts too.
  if (::close(fd) != 0) RaiseFileError(errno, path);
  return path;
}

// Creates no file: the path is listed for removal before anyone writes there.
std::string StandardStreams::OutputFile(const std::string& extension) {
  std::string path = File("standard-output" + extension);
  RemovalList removals;
  removals.Add(path);
  output_ = path;
  return path;
}

void StandardStreams::WriteStandardOutput(const std::string& path) {
  std::vector<std::uint8_t> bytes = ReadWholeFile(path, kLongestInput);
  WriteAll(STDOUT_FILENO, bytes.data(), bytes.size(), "standard output");
}

}  // namespace vitrello::batch
