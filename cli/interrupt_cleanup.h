// SPDX-License-Identifier: GPL-3.0-or-later
// The files that an interrupt must not leave behind. SIGINT, SIGTERM and SIGHUP are taken by a thread of
// their own, which removes every listed path, the latest first, and then ends the process by the same
// signal.
#pragma once

#include <mutex>
#include <string>

namespace vitrello::batch {

// Blocks the three signals in the calling thread, and so in every thread started after it, and starts
// the thread that takes them. A signal ignored at start (as in a background job of a script) stays
// ignored. Call once, before any other thread starts.
void RemoveListedPathsOnInterrupt();

// The list, held while one exists: no interrupt is handled meanwhile, so a file made and listed under
// one RemovalList is never left behind.
class RemovalList {
 public:
  RemovalList();
  RemovalList(const RemovalList&) = delete;
  RemovalList& operator=(const RemovalList&) = delete;

  // Lists path for removal; a folder is removed once its listed files are, when it is empty then.
  void Add(const std::string& path);
  // Takes path off the list: it was renamed, removed or is to stay.
  void Remove(const std::string& path);

 private:
  std::lock_guard<std::mutex> lock_;
};

// Lists every hidden temporary file of the atomic writes for removal on an interrupt (see
// WatchTemporaryFiles). Call once, with RemoveListedPathsOnInterrupt, before any other thread starts.
void RemoveTemporaryFilesOnInterrupt();

}  // namespace vitrello::batch
