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

namespace {

// "1 GiB" for a whole number of GiB or MiB, else the bytes.
std::string SizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
  // Non-blocking, so that opening a pipe with no writer does not hang; regular files read as usual.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) RaiseFileError(errno, path);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) RaiseFileError(errno, path);
  if (!S_ISREG(info.st_mode)) Raise(kErrPathFileAccess, path + " is not a regular file");
  const auto length = static_cast<std::uint64_t>(info.st_size);
  if (length > maxBytes) {
    Raise(kErrOutOfMemory, path + " has " + std::to_string(length) + " bytes, more than the " + SizeText(maxBytes) +
                               " limit");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseFileError(errno, path);
    if (n == 0) break;  // the file shrank while being read
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace vitrello
