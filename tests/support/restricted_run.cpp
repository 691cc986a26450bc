// SPDX-License-Identifier: GPL-3.0-or-later
// A test run again as user nobody, and a file size limit for its lifetime.
#include "tests/support/restricted_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/test_files.h"

namespace vitrello::testing {

namespace {

constexpr const char* kAsNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";

}  // namespace

bool GoOnAsOrdinaryUser() {
  if (::geteuid() != 0) return true;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  TempDir home;  // nobody's own home has no folder
  std::filesystem::permissions(home.Path(), std::filesystem::perms::all);
  CommandResult child = Run(std::string(kAsNobody) + "env -u XDG_RUNTIME_DIR -u XDG_CACHE_HOME -u XDG_CONFIG_HOME" +
                            " HOME=" + Quote(home.Path().string()) + " " + Quote(program) +
                            " --gtest_filter=" + Quote(filter) + " 2>&1");
  EXPECT_EQ(child.exitCode, 0) << "as nobody:\n" << child.output;
  EXPECT_NE(child.output.find("[  PASSED  ] 1 test."), std::string::npos) << "as nobody:\n" << child.output;
  return false;
}

std::string AsOrdinaryUser() { return ::geteuid() == 0 ? kAsNobody : ""; }

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  formerHandler_ = ::signal(SIGXFSZ, SIG_IGN);
  ::getrlimit(RLIMIT_FSIZE, &former_);
  rlimit limit = former_;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ADD_FAILURE() << "cannot set the file size limit";
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &former_);
  ::signal(SIGXFSZ, formerHandler_);
}

}  // namespace vitrello::testing
