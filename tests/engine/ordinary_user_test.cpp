// SPDX-License-Identifier: GPL-3.0-or-later
// What runs as another user (as nobody when the tests run as root) finds what it needs wherever the build
// lies: the test run again finds its program, the batch program beside it, the source files it names and
// its working folder, and a program run as that user starts; both also from a build folder closed to
// other users, as a clone under /root or a new user's home is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/support/restricted_run.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

namespace fs = std::filesystem;

const std::string kNamedSourceFile = "tests/support/decode_rgba.py";

TEST(OrdinaryUser, TheTestRunAgainFindsItsProgramsSourceFilesAndWorkingFolder) {
  if (!GoOnAsOrdinaryUser({kNamedSourceFile})) return;
  EXPECT_NE(::geteuid(), 0u);
  const std::vector<std::uint8_t> script = ReadBytes(SourceFile(kNamedSourceFile));
  EXPECT_EQ(std::string(script.begin(), script.begin() + std::min<std::size_t>(script.size(), 18)), "#!/usr/bin/python3");
  CommandResult batch = vitrello::testing::Run(Quote(BatchProgram()) + " --version 2>&1");
  EXPECT_EQ(batch.exitCode, 0) << batch.output;
  EXPECT_EQ(batch.output.rfind("vitrello-batch (Vitrello) ", 0), 0u) << batch.output;
  EXPECT_NO_THROW(fs::directory_iterator(fs::current_path()));
}

TEST(OrdinaryUser, RunsAProgramAsThatUser) {
  OrdinaryUser user;
  const std::string expected = ::geteuid() == 0 ? "nobody\n" : RunOrFail("id -un");
  EXPECT_EQ(RunOrFail(user.Command("/usr/bin/id") + " -un"), expected);
  CommandResult batch = vitrello::testing::Run(user.Command(BatchProgram()) + " --version 2>&1");
  EXPECT_EQ(batch.exitCode, 0) << batch.output;
  EXPECT_EQ(batch.output.rfind("vitrello-batch (Vitrello) ", 0), 0u) << batch.output;
}

// The two tests above, run by a copy of this program in a folder of mode 0700.
TEST(OrdinaryUser, BothWorkFromABuildFolderClosedToOtherUsers) {
  TempDir dir;
  const fs::path closed = dir.Path() / "closed";
  fs::create_directory(closed);
  fs::permissions(closed, fs::perms::owner_all);
  const fs::path program = fs::read_symlink("/proc/self/exe");
  for (const fs::path& file : {program, fs::path(BatchProgram())}) {
    fs::copy_file(file, closed / file.filename());
  }
  CommandResult run = vitrello::testing::Run("cd " + Quote(closed.string()) + " && " + Quote((closed / program.filename()).string()) +
                          " --gtest_filter='OrdinaryUser.TheTestRunAgain*:OrdinaryUser.RunsAProgram*' 2>&1");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ] 2 tests."), std::string::npos) << run.output;
}

}  // namespace
}  // namespace vitrello::testing
