// SPDX-License-Identifier: GPL-3.0-or-later
// The atomic write: the checks on the target, the hidden temporary file, and the rename.
#include "base/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>

#include "base/runtime_error.h"

namespace vitrello {

namespace {

constexpr std::size_t kLongestTemporaryStem = 200;  // keeps ".<name>.XXXXXX" within 255 bytes
constexpr int kTemporaryNameLetters = 6;
constexpr int kTemporaryNameAttempts = 100;

// The file a write to `given` replaces: the file a symbolic link names, else `given` itself (also for
// a dangling link, which the write then replaces).
std::string WrittenPath(const std::string& given) {
  struct stat link {};
  if (::lstat(given.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return given;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(given.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : given;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Raises what refuses the write before anything is written: 58 for an existing target under kKeep, 75
// for a folder, 70 for a file the user may not write. A target that does not exist passes: its folder
// decides when the temporary file is made.
void CheckTarget(const std::string& given, const std::string& path, ExistingTarget existing) {
  struct stat info {};
  if (existing == ExistingTarget::kKeep && ::lstat(given.c_str(), &info) == 0) {
    RaiseForFile(kErrFileExists, given);
  }
  if (::stat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) RaiseFileError(EISDIR, given);
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) RaiseFileError(errno, given);
}

// Creates ".<name>.XXXXXX" in folder, new and open for reading and writing, with the permission bits
// the process gives new files, and stores its path in `temporary`. Raises the file error naming given;
// 76 when the folder does not exist.
int CreateTemporary(const std::string& folder, const std::string& name, const std::string& given,
                    std::string& temporary) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  const std::string stem = (folder == "/" ? "" : folder) + "/." + name.substr(0, kLongestTemporaryStem) + ".";
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = stem;
    for (int i = 0; i < kTemporaryNameLetters; ++i) temporary += kLetters[letter(random)];
    int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) RaiseFileError(errno == ENOENT ? ENOTDIR : errno, given);
  }
  RaiseFileError(EEXIST, given);
}

// Gives the temporary file the written file's name; under kKeep only while that name is free, else 58.
void Rename(const std::string& temporary, const std::string& path, const std::string& given,
            ExistingTarget existing) {
  if (existing == ExistingTarget::kReplace) {
    if (::rename(temporary.c_str(), path.c_str()) != 0) RaiseFileError(errno, given);
    return;
  }
  int error = 0;
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return;
  error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // A file system without RENAME_NOREPLACE: a hard link fails just as well when the name is taken.
    if (::link(temporary.c_str(), path.c_str()) == 0) {
      ::unlink(temporary.c_str());
      return;
    }
    error = errno;
  }
  if (error != EEXIST) RaiseFileError(error, given);
  RaiseForFile(kErrFileExists, given);
}

TemporaryFileWatcher* watcher = nullptr;

// Runs step as the watcher wants it run, or as it is without one.
void Watched(const std::function<void()>& step) {
  if (watcher) {
    watcher->Guarded(step);
  } else {
    step();
  }
}

// Removes the temporary file on every way out until it has taken the written file's name, and tells
// the watcher that it is gone either way.
struct RemoveUnlessRenamed {
  const std::string& temporary;
  bool renamed = false;
  ~RemoveUnlessRenamed() {
    Watched([this] {
      if (!renamed) ::unlink(temporary.c_str());
      if (watcher) watcher->Gone(temporary);
    });
  }
};

}  // namespace

void WatchTemporaryFiles(TemporaryFileWatcher* newWatcher) { watcher = newWatcher; }

void WriteFileAtomically(const std::string& target, const std::function<void(ByteFile&)>& fill,
                         ExistingTarget existing) {
  const std::string path = WrittenPath(target);
  CheckTarget(target, path, existing);
  struct stat replaced {};
  const bool replacing = ::stat(path.c_str(), &replaced) == 0;
  const std::string folder = FolderOf(path);
  std::string temporary;
  int fd = -1;
  Watched([&] {
    fd = CreateTemporary(folder, NameOf(path), target, temporary);
    if (watcher) watcher->Made(temporary);
  });
  RemoveUnlessRenamed guard{temporary};
  ByteFile file = ByteFile::Adopt(fd, target);
  if (replacing && ::fchmod(fd, replaced.st_mode & 07777) != 0) RaiseFileError(errno, target);
  fill(file);
  file.Sync();
  file.Close();
  Rename(temporary, path, target, existing);
  guard.renamed = true;
  int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    ::fsync(directory);  // the rename is done; this only makes it durable
    ::close(directory);
  }
}

}  // namespace vitrello
