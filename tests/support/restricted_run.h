// SPDX-License-Identifier: GPL-3.0-or-later
// Tests under the limits an ordinary user meets: file permissions that hold (root's don't), and a file
// size limit that makes writes fail as on a full disk. What runs as another user runs from copies in a
// fresh temporary folder open to every user, so that it runs wherever the build lies: a clone under
// /root or under a new user's home (both of mode 0700) is closed to that user.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace vitrello::testing {

// Whether the calling test goes on in this process, as an ordinary user for whom file permissions hold.
// As root, runs the current test again in a child process as user nobody (group nogroup, no other
// groups), fails the test unless the child passes it, and returns false: the caller then returns at once.
// The child is a copy of this test program, with the batch program beside it and the `sourceFiles`
// (paths from the source tree's top, which SourceFile() then finds) copied too, and runs from the copy's
// folder.
//
//   TEST(Suite, RefusesAProtectedFile) {
//     if (!GoOnAsOrdinaryUser()) return;
//     ...
bool GoOnAsOrdinaryUser(const std::vector<std::string>& sourceFiles = {});

// Runs programs as user nobody when this process is root, and as this process's user otherwise. As root,
// each program is copied into a fresh temporary folder open to every user, removed with this object.
// Files the programs use must be open to nobody.
class OrdinaryUser {
 public:
  // The start of a shell command line that runs `program` as that user, from that folder as its working
  // folder; its arguments follow.
  std::string Command(const std::string& program);

 private:
  std::optional<TempDir> copies_;
};

// For its lifetime, writes past `bytes` bytes into any file fail with EFBIG (SIGXFSZ ignored), as on a
// full disk; the former limit and signal action come back afterwards.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit former_{};
  void (*formerHandler_)(int) = nullptr;
};

}  // namespace vitrello::testing
