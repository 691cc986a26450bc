// SPDX-License-Identifier: GPL-3.0-or-later
// The atomic write: the checks on the target, the hidden temporary file, its sync and the rename, one
// write at a time or many together.
#include "base/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>
#include <system_error>
#include <thread>
#include <utility>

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

thread_local DeferredWrites* deferred = nullptr;

// How many threads a commit's fsyncs have at most: each one waits on the disk, and the file system
// groups what they wait for.
constexpr std::size_t kMostSyncThreads = 16;

// Makes the names in folder durable. Best effort: the renames are done, and this cannot undo them.
void SyncFolder(const std::string& folder) {
  int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    ::fsync(directory);
    ::close(directory);
  }
}

// Runs work(i) for every i below count, on up to `threads` threads, the calling one among them.
void OnThreads(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::thread> helpers;
  try {
    for (std::size_t t = 1; t < std::min(threads, count); ++t) helpers.emplace_back(worker);
  } catch (const std::system_error&) {
    // No more threads to be had: those running share the work.
  }
  worker();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace

void WatchTemporaryFiles(TemporaryFileWatcher* newWatcher) { watcher = newWatcher; }

PendingWrite::PendingWrite(std::string target, std::string path, std::string temporary, ExistingTarget existing)
    : target_(std::move(target)), path_(std::move(path)), temporary_(std::move(temporary)), existing_(existing) {}

PendingWrite::PendingWrite(PendingWrite&& other) noexcept
    : target_(std::move(other.target_)),
      path_(std::move(other.path_)),
      temporary_(std::exchange(other.temporary_, {})),
      existing_(other.existing_) {}

PendingWrite& PendingWrite::operator=(PendingWrite&& other) noexcept {
  if (this != &other) {
    Discard();
    target_ = std::move(other.target_);
    path_ = std::move(other.path_);
    temporary_ = std::exchange(other.temporary_, {});
    existing_ = other.existing_;
  }
  return *this;
}

PendingWrite::~PendingWrite() { Discard(); }

PendingWrite PendingWrite::Write(const std::string& target, const std::function<void(ByteFile&)>& fill,
                                 ExistingTarget existing, bool durable) {
  const std::string path = WrittenPath(target);
  CheckTarget(target, path, existing);
  struct stat replaced {};
  const bool replacing = ::stat(path.c_str(), &replaced) == 0;
  std::string temporary;
  int fd = -1;
  Watched([&] {
    fd = CreateTemporary(FolderOf(path), NameOf(path), target, temporary);
    if (watcher) watcher->Made(temporary);
  });
  PendingWrite pending(target, path, temporary, existing);
  ByteFile file = ByteFile::Adopt(fd, target);
  if (replacing && ::fchmod(fd, replaced.st_mode & 07777) != 0) RaiseFileError(errno, target);
  fill(file);
  if (durable) {
    file.Sync();
  } else {
    file.StartWriteBack();
  }
  file.Close();
  return pending;
}

int PendingWrite::Sync() const {
  int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ::fsync(fd) == 0 ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno == EINTR ? EIO : errno;
  return error;
}

void PendingWrite::TakeName() {
  // The rename and the watcher's news of it are one step to an interrupt.
  Watched([this] {
    Rename(temporary_, path_, target_, existing_);
    if (watcher) watcher->Gone(temporary_);
    temporary_.clear();
  });
}

std::string PendingWrite::Folder() const { return FolderOf(path_); }

void PendingWrite::Discard() {
  if (temporary_.empty()) return;
  Watched([this] {
    ::unlink(temporary_.c_str());
    if (watcher) watcher->Gone(temporary_);
  });
  temporary_.clear();
}

DeferredWrites::DeferredWrites() { deferred = this; }

DeferredWrites::~DeferredWrites() { deferred = nullptr; }

std::vector<PendingWrite> DeferredWrites::Take() { return std::exchange(waiting_, {}); }

std::vector<std::exception_ptr> CommitWrites(std::vector<PendingWrite> writes) {
  std::vector<std::exception_ptr> failures(writes.size());
  std::vector<int> syncErrors(writes.size(), 0);
  OnThreads(writes.size(), kMostSyncThreads, [&](std::size_t i) { syncErrors[i] = writes[i].Sync(); });
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    PendingWrite& write = writes[i];
    try {
      if (syncErrors[i] != 0) RaiseFileError(syncErrors[i], write.target_);
      write.TakeName();
      const std::string folder = write.Folder();
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    } catch (...) {
      failures[i] = std::current_exception();
      write.Discard();
    }
  }
  for (const std::string& folder : folders) SyncFolder(folder);
  return failures;
}

void WriteFileAtomically(const std::string& target, const std::function<void(ByteFile&)>& fill,
                         ExistingTarget existing) {
  if (deferred) {
    deferred->waiting_.push_back(PendingWrite::Write(target, fill, existing, false));
    return;
  }
  PendingWrite write = PendingWrite::Write(target, fill, existing, true);
  write.TakeName();
  SyncFolder(write.Folder());
}

}  // namespace vitrello
