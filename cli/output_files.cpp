// SPDX-License-Identifier: GPL-3.0-or-later
// Output names and the input check.
#include "cli/output_files.h"

#include <sys/stat.h>

#include <filesystem>

namespace vitrello::batch {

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

std::string OutputInFolder(const std::string& folder, const std::string& input, const std::string& extension) {
  std::filesystem::path name = std::filesystem::path(input).filename();
  name.replace_extension(extension);
  return (std::filesystem::path(folder) / name).string();
}

}  // namespace vitrello::batch
