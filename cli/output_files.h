// SPDX-License-Identifier: GPL-3.0-or-later
// Where the batch command writes: outputs named after their inputs, never over an input file.
#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vitrello::batch {

// The files named on the command line, told apart by device and inode, so that no output replaces one
// of them under another name or through a link.
class InputFiles {
 public:
  explicit InputFiles(const std::vector<std::string>& paths);
  // Whether path names an existing file that is one of the inputs.
  bool Contains(const std::string& path) const;

 private:
  std::set<std::pair<dev_t, ino_t>> identities_;
};

// The output name for input in folder: the input's file name with its last extension replaced by
// `extension` ("a.jpg" -> "DIR/a.gif", "noext" -> "DIR/noext.gif").
std::string OutputInFolder(const std::string& folder, const std::string& input, const std::string& extension = ".gif");

}  // namespace vitrello::batch
