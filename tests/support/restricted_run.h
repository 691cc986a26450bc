// SPDX-License-Identifier: GPL-3.0-or-later
// Tests under the limits an ordinary user meets: file permissions that hold (root's don't), and a file
// size limit that makes writes fail as on a full disk.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <string>

namespace vitrello::testing {

// Whether the calling test goes on in this process, as an ordinary user for whom file permissions hold.
// As root, runs the current test again in a child process of this test program as user nobody (group
// nogroup, no other groups), fails the test unless the child passes it, and returns false: the caller
// then returns at once.
//
//   TEST(Suite, RefusesAProtectedFile) {
//     if (!GoOnAsOrdinaryUser()) return;
//     ...
bool GoOnAsOrdinaryUser();

// The prefix of a shell command line that runs the command as user nobody when this process is root;
// empty otherwise. Files the command uses must be open to nobody.
std::string AsOrdinaryUser();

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
