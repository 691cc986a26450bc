// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/input_file.h"
#include "base/runtime_error.h"

namespace vitrello {

namespace {

// Turns failing system calls into numbered run-time errors that name the path, and gives
// positioned reads and writes on a descriptor that a ByteFile owns until Close or destruction. An
// errno value is mapped here to its error number and in ReasonFor to an added detail;
// RaiseFileError joins the two. Reads and writes carry their own offsets through pread and pwrite,
// so none depends on a file position left by an earlier call.
int ErrorNumberFor(int errnoValue) {
  switch (errnoValue) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kErrPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrDiskFull;
    case EIO: return kErrDeviceIo;
    case ENOMEM: return kErrOutOfMemory;
    default: return kErrPathFileAccess;
  }
}

// What an errno value adds to the classic text of its error number; empty where that text says it all.
std::string ReasonFor(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
    case ENOMEM: return {};
    case EROFS: return "the file system is read-only";
    case EISDIR: return "it is a folder";
    case ENAMETOOLONG: return "the name is too long (at most 255 bytes a name and 4095 a path)";
    case ELOOP: return "too many symbolic links, or a loop of them";
    case ENXIO: return "no device or reader is there";
    case ETXTBSY: return "it is a running program";
    case EBUSY: return "it is in use";
    case EEXIST: return "it exists already";
    default: return std::generic_category().message(errnoValue);
  }
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe (FIFO)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

}  // namespace

void RaiseFileError(int errnoValue, const std::string& path) {
  RaiseForFile(ErrorNumberFor(errnoValue), path, ReasonFor(errnoValue));
}

void RaiseNotRegularFile(const std::string& path, unsigned mode) {
  RaiseForFile(kErrPathFileAccess, path, std::string("not a regular file but ") + KindOf(static_cast<mode_t>(mode)));
}

ByteFile::ByteFile(const std::string& path, Mode mode) : path_(path) {
  // Non-blocking, so that opening a pipe with no writer does not hang; a regular file reads as usual.
  int flags = (mode == Mode::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
  fd_ = ::open(path.c_str(), flags);
  if (fd_ < 0) RaiseFileError(errno, path);
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    // close may overwrite errno, so the value is saved first. The descriptor must be closed by
    // hand because a constructor that throws runs no destructor.
    int error = errno;
    ::close(fd_);
    fd_ = -1;
    RaiseFileError(error, path);
  }
  // The open descriptor is examined, not the path, so the type checked is that of the very file to
  // be read. A folder opened with kRead gets this far; with kReadWrite, open itself fails with
  // EISDIR.
  if (!S_ISREG(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    RaiseNotRegularFile(path, info.st_mode);
  }
}

ByteFile::ByteFile(int fd, std::string nameInMessages) : path_(std::move(nameInMessages)), fd_(fd) {}

ByteFile ByteFile::Adopt(int fd, std::string nameInMessages) { return ByteFile(fd, std::move(nameInMessages)); }

ByteFile::~ByteFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t ReadAtMost(int fd, std::uint64_t offset, std::span<std::uint8_t> into, const std::string& path) {
  std::size_t done = 0;
  while (done < into.size()) {
    // pread may return less than asked: if 4 of 10 bytes at offset 100 arrive, the next turn asks
    // for 6 at 104.
    ssize_t n = ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseFileError(errno, path);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void ByteFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) {
  if (ReadAtMost(fd_, offset, bytes, path_) < bytes.size()) RaiseForFile(kErrPastEndOfFile, path_);
}

std::uint8_t ByteFile::ReadByteAt(std::uint64_t offset) {
  std::uint8_t value = 0;
  ReadAt(offset, {&value, 1});
  return value;
}

void ByteFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                         static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // pwrite gives EBADF on a descriptor opened read-only; as EACCES it becomes 70 instead of
      // the default 75. Parts written by earlier turns stay in the file.
      RaiseFileError(errno == EBADF ? EACCES : errno, path_);
    }
    done += static_cast<std::size_t>(n);
  }
}

void ByteFile::WriteByteAt(std::uint64_t offset, std::uint8_t value) { WriteAt(offset, {&value, 1}); }

std::uint64_t ByteFile::Length() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) RaiseFileError(errno, path_);
  return static_cast<std::uint64_t>(info.st_size);
}

void ByteFile::Extend(std::uint64_t length) {
  std::uint64_t current = Length();
  if (length <= current) return;
  // Only the part past the present end is reserved: from 100 to 250 bytes, 150 at offset 100.
  // posix_fallocate returns its error number and does not set errno, hence the tests on result.
  int result = ::posix_fallocate(fd_, static_cast<off_t>(current), static_cast<off_t>(length - current));
  if (result == EOPNOTSUPP || result == EINVAL) {
    // A file system without preallocation: lengthen the file (its new bytes are not reserved).
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) RaiseFileError(errno, path_);
    return;
  }
  if (result != 0) RaiseFileError(result == EBADF ? EACCES : result, path_);
}

void ByteFile::Sync() {
  if (::fsync(fd_) != 0) RaiseFileError(errno, path_);
}

// Offset 0 with length 0 covers the file to its end. The result is ignored because nothing may
// rely on this call: durability still needs Sync.
void ByteFile::StartWriteBack() { ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE); }

void ByteFile::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  // Cleared before close, so that neither a second Close nor the destructor closes the same number
  // again, even when the next line raises; by then it may belong to another file.
  fd_ = -1;
  if (::close(fd) != 0) RaiseFileError(errno == EINTR ? EIO : errno, path_);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
  InputFile file(path);
  std::vector<std::uint8_t> bytes;
  // UINT64_MAX as the end asks for the whole file, leaving maxBytes as the only limit.
  file.ReadStart(bytes, UINT64_MAX, maxBytes);
  return bytes;
}

}  // namespace vitrello
