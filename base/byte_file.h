// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-addressed file access: positioned reads and writes of fixed-size blocks, the file's length,
// lengthening by writing past the end, and little-endian helpers. Failures are run-time errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vitrello {

class ByteFile {
 public:
  enum class Mode {
    kRead,       // an existing file, read only
    kReadWrite,  // an existing file, read and write, never truncated
  };

  // Opens path; raises 53 for a missing file, 70 without permission, 75 for other failures.
  ByteFile(const std::string& path, Mode mode);
  // Takes over fd, a descriptor of a regular file open for reading and writing; the file's errors name
  // nameInMessages.
  static ByteFile Adopt(int fd, std::string nameInMessages);
  ~ByteFile();
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  // Reads exactly bytes.size() bytes at offset; raises 62 when the file ends first.
  void ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes);
  std::uint8_t ReadByteAt(std::uint64_t offset);
  // Writes all bytes at offset, lengthening the file when the write runs past its end; raises 61 when
  // the disk is full, 57 for another write failure.
  void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  void WriteByteAt(std::uint64_t offset, std::uint8_t value);
  std::uint64_t Length();
  // Makes the file length bytes long, reserving the disk space, so that a full disk shows here
  // rather than in a later write.
  void Extend(std::uint64_t length);
  // Makes what was written durable on the disk; raises as WriteAt.
  void Sync();
  // Starts writing what was written to the disk and returns at once: a hint that makes a later Sync of
  // the file quicker, never a promise.
  void StartWriteBack();
  // Closes the file; raises 57 when the close reports a failure. Safe to call twice.
  void Close();

  // The path that the file's errors name.
  const std::string& Path() const { return path_; }

 private:
  ByteFile(int fd, std::string nameInMessages);

  std::string path_;
  int fd_ = -1;
};

// Little-endian fields inside a byte buffer.
inline std::uint16_t GetLe16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
inline std::uint32_t GetLe32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}
// An unsigned integer of `size` bytes (1 to 8) at `at`, in either byte order, as TIFF and EXIF store
// them and PNG (big-endian) does.
inline std::uint64_t GetUint(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size, bool bigEndian) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value = (value << 8) | bytes[bigEndian ? at + i : at + size - 1 - i];
  return value;
}
inline void PutLe16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
inline void PutLe32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Reads into `into` from the open file fd at offset until it is full or the file ends (a read that a
// signal interrupts is made again), and returns how many bytes it read. Raises the file error of a
// failing read, naming path.
std::size_t ReadAtMost(int fd, std::uint64_t offset, std::span<std::uint8_t> into, const std::string& path);

// The whole file at path. Raises 75 for what is not a regular file (a folder, a pipe: never waited
// for), 7 "Out of memory" (naming the file and the limit) for one longer than maxBytes, and the file
// error of a failing open or read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes);

// Raises the run-time error that an errno value stands for, about the file at path; its detail is the
// reason where the error's classic text does not already say it ("Path/File access error: out.gif: it
// is a folder"). Every file error carries the path it names.
[[noreturn]] void RaiseFileError(int errnoValue, const std::string& path);
// Raises 75 for a path that names no regular file, saying what it names: "PATH: not a regular file but a
// folder" (mode as stat gives it).
[[noreturn]] void RaiseNotRegularFile(const std::string& path, unsigned mode);

}  // namespace vitrello
