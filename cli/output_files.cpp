// SPDX-License-Identifier: GPL-3.0-or-later
// Output names, the input check, and the rounds that give the outputs their names.
#include "cli/output_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "base/runtime_error.h"

namespace vitrello::batch {

// Names output files, recognises input files by device and inode, and commits finished outputs in
// rounds. Jobs queue their writes through Hand; one thread takes the whole queue at once and
// passes it to a single CommitWrites, so what arrives during a round waits for the next. Each job
// then hears of its first failure through its callback. Finish lets the queue drain before it
// joins the thread.
InputFiles::InputFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) identities_.insert({info.st_dev, info.st_ino});
  }
}

// A path that cannot be examined, such as an output not made yet, matches no input; a link to an
// input does match.
bool InputFiles::Contains(const std::string& path) const {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && identities_.count({info.st_dev, info.st_ino}) > 0;
}

std::string OutputInFolder(const std::string& folder, const std::string& input, const std::string& extension) {
  std::filesystem::path name = std::filesystem::path(input).filename();
  // Only the last extension goes: with ".png", both a.gif and a.jpg become a.png.
  name.replace_extension(extension);
  return (std::filesystem::path(folder) / name).string();
}

Refusal ExistingOutputRefusal(const std::string& output) {
  return Refusal(ErrorTextWithDetail(kErrFileExists, output) + " (use --force to replace it)");
}

OutputRounds::OutputRounds() {
  try {
    thread_ = std::thread([this] { RunRounds(); });
  } catch (const std::system_error&) {
    // Without a thread of their own, each job's outputs are committed as they are handed over.
  }
}

OutputRounds::~OutputRounds() { Finish(); }

void OutputRounds::Hand(std::vector<PendingWrite> outputs, Committed committed) {
  // Also the way after Finish: the commit and its callback then run in the caller's thread, before
  // Hand returns.
  if (!thread_.joinable()) {
    std::vector<Job> alone;
    alone.push_back(Job{std::move(outputs), std::move(committed)});
    Commit(std::move(alone));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(Job{std::move(outputs), std::move(committed)});
  }
  handed_.notify_one();
}

void OutputRounds::Finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  handed_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void OutputRounds::RunRounds() {
  for (;;) {
    std::vector<Job> round;
    {
      std::unique_lock lock(mutex_);
      handed_.wait(lock, [this] { return !waiting_.empty() || finishing_; });
      // Finishing ends the loop only once the queue is empty, so outputs already handed over are
      // still committed.
      if (waiting_.empty()) return;
      // Emptied under the lock but committed outside it, so that Hand need not wait for the
      // writes.
      round.swap(waiting_);
    }
    Commit(std::move(round));
  }
}

void OutputRounds::Commit(std::vector<Job> round) {
  std::vector<PendingWrite> outputs;
  std::vector<std::string> targets;
  for (Job& job : round) {
    for (PendingWrite& output : job.outputs) {
      targets.push_back(output.Target());
      outputs.push_back(std::move(output));
    }
  }
  std::vector<std::exception_ptr> failures = CommitWrites(std::move(outputs));
  std::size_t at = 0;
  for (Job& job : round) {
    std::exception_ptr first;
    // Failures lie in the order of the flattened outputs: jobs of two and one outputs own 0 to 1
    // and 2. The moved-from elements still count in size().
    for (std::size_t end = at + job.outputs.size(); at < end; ++at) {
      if (!failures[at] || first) continue;
      first = failures[at];
      try {
        std::rethrow_exception(first);
      } catch (const RuntimeError& error) {
        if (error.Number() == kErrFileExists) first = std::make_exception_ptr(ExistingOutputRefusal(targets[at]));
      } catch (...) {
      }
    }
    job.committed(first);
  }
}

}  // namespace vitrello::batch
