// Output names, the input check, and the temporary file each output is written under.
#include "cli/output_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/byte_file.h"
#include "base/runtime_error.h"
#include "cli/interrupt_cleanup.h"

namespace vitrello::batch {

namespace {

constexpr std::size_t kLongestTemporaryStem = 200;  // keeps the hidden name within 255 bytes

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Renames without replacing an existing target; false when the target exists.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) RaiseFileError(errno, to);
  // A file system without RENAME_NOREPLACE: a hard link fails just as well when the target exists.
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    RaiseFileError(errno, to);
  }
  ::unlink(from.c_str());
  return true;
}

}  // namespace

InputFiles::InputFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) identities_.insert({info.st_dev, info.st_ino});
  }
}

bool InputFiles::Contains(const std::string& path) const {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && identities_.count({info.st_dev, info.st_ino}) > 0;
}

std::string OutputInFolder(const std::string& folder, const std::string& input) {
  std::filesystem::path name = std::filesystem::path(input).filename();
  name.replace_extension(".gif");
  return (std::filesystem::path(folder) / name).string();
}

mode_t NewFileModeAtStart() {
  mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

PendingOutput::PendingOutput(const std::string& output, mode_t newFileMode) : output_(output) {
  std::string folder = FolderOf(output);
  temporary_ = (folder == "/" ? "" : folder) + "/." + NameOf(output).substr(0, kLongestTemporaryStem) +
               ".XXXXXX.gif";
  int fd = -1;
  int error = 0;
  {
    RemovalList removals;  // made and listed at once, so that no interrupt leaves it behind
    fd = ::mkstemps(temporary_.data(), 4);
    error = errno;
    if (fd >= 0) removals.Add(temporary_);
  }
  if (fd < 0) RaiseFileError(error == ENOENT ? ENOTDIR : error, output);
  struct stat existing {};
  mode_t mode = ::stat(output.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : newFileMode;
  int chmodResult = ::fchmod(fd, mode);
  int chmodError = errno;
  ::close(fd);
  if (chmodResult != 0) {
    ::unlink(temporary_.c_str());
    RemovalList().Remove(temporary_);
    RaiseFileError(chmodError, output);
  }
}

PendingOutput::~PendingOutput() {
  if (!published_) ::unlink(temporary_.c_str());
  RemovalList().Remove(temporary_);
}

void PendingOutput::Publish(bool replace) {
  if (replace) {
    if (::rename(temporary_.c_str(), output_.c_str()) != 0) RaiseFileError(errno, output_);
  } else if (!RenameNoReplace(temporary_, output_)) {
    Raise(kErrFileExists, "File already exists: " + output_ + " (use --force to replace it)");
  }
  published_ = true;
}

}  // namespace vitrello::batch
