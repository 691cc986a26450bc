#include "base/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/runtime_error.h"

namespace vitrello {

namespace {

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

}  // namespace

void RaiseFileError(int errnoValue, const std::string& path) {
  int number = ErrorNumberFor(errnoValue);
  Raise(number, path);
}

ByteFile::ByteFile(const std::string& path, Mode mode) : path_(path) {
  int flags = (mode == Mode::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  fd_ = ::open(path.c_str(), flags);
  if (fd_ < 0) RaiseFileError(errno, path);
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    Raise(kErrPathFileAccess, path);
  }
}

ByteFile::ByteFile(int fd, std::string nameInMessages) : path_(std::move(nameInMessages)), fd_(fd) {}

ByteFile ByteFile::Adopt(int fd, std::string nameInMessages) { return ByteFile(fd, std::move(nameInMessages)); }

ByteFile::~ByteFile() {
  if (fd_ >= 0) ::close(fd_);
}

void ByteFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                        static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseFileError(errno, path_);
    }
    if (n == 0) Raise(kErrPastEndOfFile, path_);
    done += static_cast<std::size_t>(n);
  }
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

void ByteFile::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) RaiseFileError(errno == EINTR ? EIO : errno, path_);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
  ByteFile file(path, ByteFile::Mode::kRead);
  std::uint64_t length = file.Length();
  if (length > maxBytes) {
    Raise(kErrOutOfMemory, path + " has " + std::to_string(length) + " bytes, too many to read whole");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  file.ReadAt(0, bytes);
  file.Close();
  return bytes;
}

}  // namespace vitrello
