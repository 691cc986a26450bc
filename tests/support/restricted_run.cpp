// SPDX-License-Identifier: GPL-3.0-or-later
// A test run again as user nobody from copies open to every user, and a file size limit for its lifetime.
#include "tests/support/restricted_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/test_images.h"

namespace vitrello::testing {

namespace {

namespace fs = std::filesystem;

constexpr const char* kAsNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";

// A folder that every user may enter and read, and whose programs every user may run.
void OpenToEveryone(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

// Copies `from` to `to` (making its folders), open to every user.
void CopyOpenToEveryone(const fs::path& from, const fs::path& to, const fs::path& top) {
  fs::create_directories(to.parent_path());
  for (fs::path folder = to.parent_path(); folder != top && folder.has_relative_path(); folder = folder.parent_path()) {
    OpenToEveryone(folder);
  }
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  OpenToEveryone(to);
}

// The shell's "cd FOLDER && setpriv ..." for a command run as nobody from that folder.
std::string FromFolderAsNobody(const fs::path& folder) { return "cd " + Quote(folder.string()) + " && " + kAsNobody; }

}  // namespace

bool GoOnAsOrdinaryUser(const std::vector<std::string>& sourceFiles) {
  if (::geteuid() != 0) return true;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
  const fs::path program = fs::read_symlink("/proc/self/exe");
  TempDir copies;
  OpenToEveryone(copies.Path());
  const fs::path copy = copies.Path() / "bin" / program.filename();
  CopyOpenToEveryone(program, copy, copies.Path());
  // The test programs run the batch program from the folder they lie in.
  const fs::path batch = BatchProgram();
  if (fs::exists(batch)) CopyOpenToEveryone(batch, copy.parent_path() / batch.filename(), copies.Path());
  const fs::path source = copies.Path() / "source";
  fs::create_directory(source);
  OpenToEveryone(source);
  for (const std::string& relative : sourceFiles) CopyOpenToEveryone(SourceFile(relative), source / relative, source);

  TempDir home;  // nobody's own home has no folder
  fs::permissions(home.Path(), fs::perms::all);
  CommandResult child = Run(FromFolderAsNobody(copy.parent_path()) +
                            "env -u XDG_RUNTIME_DIR -u XDG_CACHE_HOME -u XDG_CONFIG_HOME HOME=" +
                            Quote(home.Path().string()) + " " + kSourceCopyVariable + "=" + Quote(source.string()) +
                            " " + Quote(copy.string()) + " --gtest_filter=" + Quote(filter) + " 2>&1");
  EXPECT_EQ(child.exitCode, 0) << "as nobody:\n" << child.output;
  EXPECT_NE(child.output.find("[  PASSED  ] 1 test."), std::string::npos) << "as nobody:\n" << child.output;
  return false;
}

std::string OrdinaryUser::Command(const std::string& program) {
  if (::geteuid() != 0) return Quote(program);
  if (!copies_) {
    copies_.emplace();
    OpenToEveryone(copies_->Path());
  }
  const fs::path copy = copies_->Path() / fs::path(program).filename();
  CopyOpenToEveryone(program, copy, copies_->Path());
  return FromFolderAsNobody(copies_->Path()) + Quote(copy.string());
}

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
