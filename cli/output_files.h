// SPDX-License-Identifier: GPL-3.0-or-later
// Where and how the batch command writes: outputs named after their inputs, never over an input file,
// made durable and given their names in rounds.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "cli/batch_runner.h"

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

// The refusal of an output that exists where --force is not given: "File already exists: OUTPUT (use
// --force to replace it)".
Refusal ExistingOutputRefusal(const std::string& output);

// The jobs' outputs made durable and given their names in rounds, on a thread of its own, so that no job
// waits on the disk: each round takes every output handed over since the last one began and commits them
// together (CommitWrites: one wait on the disk for all, then the renames, then one sync a folder). An
// output stays a hidden temporary file until its round renames it, so that an interrupt (which removes
// the temporary files) or a power cut leaves it complete or absent.
class OutputRounds {
 public:
  // Told once a job's outputs have taken their names: nullptr, or what stopped the first one that failed
  // (an existing output under ExistingTarget::kKeep as ExistingOutputRefusal). Called on the rounds'
  // thread, in the order the jobs were handed over.
  using Committed = std::function<void(std::exception_ptr failure)>;

  OutputRounds();
  ~OutputRounds();
  OutputRounds(const OutputRounds&) = delete;
  OutputRounds& operator=(const OutputRounds&) = delete;

  // Hands over a job's outputs, written whole and waiting (DeferredWrites), for the next round.
  void Hand(std::vector<PendingWrite> outputs, Committed committed);
  // Commits what is still waiting and returns once every job handed over has been told.
  void Finish();

 private:
  struct Job {
    std::vector<PendingWrite> outputs;
    Committed committed;
  };
  void RunRounds();
  static void Commit(std::vector<Job> round);

  std::mutex mutex_;
  std::condition_variable handed_;
  std::vector<Job> waiting_;
  bool finishing_ = false;
  std::thread thread_;
};

}  // namespace vitrello::batch
