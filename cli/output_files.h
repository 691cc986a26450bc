// Where the batch command writes: each output is written under a hidden temporary name beside it and
// takes its own name only once complete, never over an input file, and over an existing file only when
// asked to.
#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vitrello::batch {

inline constexpr int kErrFileExists = 58;  // "File already exists"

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

// The output name for input in folder: the input's file name with its last extension replaced by ".gif"
// ("a.jpg" -> "DIR/a.gif", "noext" -> "DIR/noext.gif").
std::string OutputInFolder(const std::string& folder, const std::string& input);

// The permission bits a new file gets (0666 less the umask). Reads the umask by setting it, so call it
// once before any thread starts.
mode_t NewFileModeAtStart();

// A hidden temporary GIF beside the output, with the mode the output will have; removed unless
// published. Raises the file error of the output's folder.
class PendingOutput {
 public:
  PendingOutput(const std::string& output, mode_t newFileMode);
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  // The temporary file's path; it ends in ".gif".
  const std::string& Path() const { return temporary_; }

  // Gives the written file the output's name. Raises 58 when the output exists and replace is false,
  // leaving it as it was; the file error when the rename fails.
  void Publish(bool replace);

 private:
  std::string output_;
  std::string temporary_;
  bool published_ = false;
};

}  // namespace vitrello::batch
