// SPDX-License-Identifier: GPL-3.0-or-later
// A file written whole or not at all: its contents go into a hidden temporary file beside it, which
// takes the file's name only once complete.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "base/byte_file.h"

namespace vitrello {

// What a write does with a file that exists already where it writes.
enum class ExistingTarget {
  kReplace,  // replaces it, keeping its permission bits; a symbolic link is written through
  kKeep,     // refuses with 58 "File already exists" and leaves it as it is
};

// Told of the hidden temporary files while they exist, so that a front end can remove them should the
// process be interrupted (the batch command does; the window needs none).
class TemporaryFileWatcher {
 public:
  virtual ~TemporaryFileWatcher() = default;
  // Runs step, during which no interrupt is handled: the file a step makes is told to Made within it.
  virtual void Guarded(const std::function<void()>& step) = 0;
  // A temporary file now exists at path; called inside Guarded.
  virtual void Made(const std::string& path) = 0;
  // The temporary file at path has taken its name or has been removed; called inside Guarded.
  virtual void Gone(const std::string& path) = 0;
};

// The watcher of every write from now on, process-wide; nullptr for none (the default). Set it before
// any thread writes.
void WatchTemporaryFiles(TemporaryFileWatcher* watcher);

// Writes the file at target. `fill` writes the contents into a new, empty temporary file in the same
// folder (the temporary file's errors name target), which is then made durable and renamed over target,
// and the rename made durable with the folder; a new file gets the permission bits the process gives new
// files. Before anything is written, raises 58 for an existing target under kKeep, 75 for a folder, 70
// for a file the user may not write. On any failure the temporary file goes and target stays as it was;
// the error names target, never the temporary file. While the calling thread has DeferredWrites, the
// write stops once its temporary file is complete and closed, and waits there (see PendingWrite).
void WriteFileAtomically(const std::string& target, const std::function<void(ByteFile&)>& fill,
                         ExistingTarget existing = ExistingTarget::kReplace);

// An atomic write that waits for its last steps: its temporary file is complete and closed, and neither
// durable nor under target's name until CommitWrites. One destroyed before then removes its temporary
// file, so that its target stays as it was.
class PendingWrite {
 public:
  PendingWrite(PendingWrite&& other) noexcept;
  PendingWrite& operator=(PendingWrite&& other) noexcept;
  PendingWrite(const PendingWrite&) = delete;
  PendingWrite& operator=(const PendingWrite&) = delete;
  ~PendingWrite();

  const std::string& Target() const { return target_; }

 private:
  friend std::vector<std::exception_ptr> CommitWrites(std::vector<PendingWrite> writes);
  friend void WriteFileAtomically(const std::string& target, const std::function<void(ByteFile&)>& fill,
                                  ExistingTarget existing);

  PendingWrite(std::string target, std::string path, std::string temporary, ExistingTarget existing);
  // Checks target, then creates, fills and closes its temporary file: made durable before it is closed,
  // or, not `durable`, with its write-back started.
  static PendingWrite Write(const std::string& target, const std::function<void(ByteFile&)>& fill,
                            ExistingTarget existing, bool durable);
  // Makes the temporary file durable; 0, or the errno value that says why not.
  int Sync() const;
  // Renames the temporary file over the file written.
  void TakeName();
  // The folder the file was written in.
  std::string Folder() const;
  // Removes the temporary file unless it has taken its name, once.
  void Discard();

  std::string target_;     // as given; the errors name it
  std::string path_;       // the file written: target, or the file a link at target names
  std::string temporary_;  // empty once renamed or removed
  ExistingTarget existing_;
};

// While one lives, the atomic writes of the thread that made it wait for their last steps in it: each
// temporary file is written whole, its write-back to the disk started, and closed. One per thread at a
// time.
class DeferredWrites {
 public:
  DeferredWrites();
  ~DeferredWrites();
  DeferredWrites(const DeferredWrites&) = delete;
  DeferredWrites& operator=(const DeferredWrites&) = delete;

  // The writes that have waited since the last Take, in the order they were made.
  std::vector<PendingWrite> Take();

 private:
  friend void WriteFileAtomically(const std::string& target, const std::function<void(ByteFile&)>& fill,
                                  ExistingTarget existing);

  std::vector<PendingWrite> waiting_;
};

// The last steps of the writes, paid for together: every temporary file made durable at once (each
// one's fsync on a thread of its own), then each renamed over its target, in order, and each folder that
// took a name made durable once. Returns, in the order of writes, what stopped each one (nullptr for a
// write that took its name); one that fails leaves its target as it was and its temporary file removed.
std::vector<std::exception_ptr> CommitWrites(std::vector<PendingWrite> writes);

}  // namespace vitrello
