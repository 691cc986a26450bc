// SPDX-License-Identifier: GPL-3.0-or-later
// A file written whole or not at all: its contents go into a hidden temporary file beside it, which
// takes the file's name only once complete.
#pragma once

#include <functional>
#include <string>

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
// folder (the temporary file's errors name target), which is then made durable and renamed over target;
// a new file gets the permission bits the process gives new files. Before anything is written, raises 58
// for an existing target under kKeep, 75 for a folder, 70 for a file the user may not write. On any
// failure the temporary file goes and target stays as it was; the error names target, never the
// temporary file.
void WriteFileAtomically(const std::string& target, const std::function<void(ByteFile&)>& fill,
                         ExistingTarget existing = ExistingTarget::kReplace);

}  // namespace vitrello
