// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a file whole or not at all: what is refused before anything is written, what a failing fill
// leaves, and the errors, which name the target and never the temporary file; writes that wait and are
// committed together.
#include "base/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "tests/support/restricted_run.h"
#include "tests/support/test_files.h"

namespace vitrello::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The iterator also returns names that start with a dot, so a leftover temporary file makes the
// comparisons below fail. The set makes the unspecified order of the listing irrelevant.
std::set<std::string> FolderEntries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Fills the temporary file with `bytes` and notes that it ran.
struct Filler {
  Bytes bytes;
  bool ran = false;
  // The returned function holds a pointer to this Filler, so the Filler must still exist when the
  // fill runs.
  std::function<void(ByteFile&)> Fill() {
    return [this](ByteFile& file) {
      ran = true;
      file.WriteAt(0, bytes);
    };
  }
};

TEST(WriteFileAtomically, WhatTheUserMayNotWriteIsRefusedBeforeAnythingIsWritten) {
  // Root passes permission checks whatever the mode bits say, so the refusals can be seen only as
  // an ordinary user. On false the test ends without checking anything.
  if (!GoOnAsOrdinaryUser()) return;
  struct Case {
    const char* name;
    mode_t fileMode;    // 0: no file there yet
    mode_t folderMode;
  };
  // The first case needs the target's own mode to be checked: a writable folder would let a rename
  // replace a file of mode 0444. In the other two the folder's mode 0555 is what forbids new
  // names, even where the file itself is writable.
  for (const Case& c : {Case{"protected file in a writable folder", 0444, 0755},
                        Case{"new file in a protected folder", 0, 0555},
                        Case{"writable file in a protected folder", 0644, 0555}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string target = dir.File("picture.gif");
    if (c.fileMode != 0) {
      // The bytes go in before either chmod, because afterwards the file or its folder may no
      // longer accept them.
      WriteBytes(target, {1, 2, 3});
      ASSERT_EQ(::chmod(target.c_str(), c.fileMode), 0);
    }
    ASSERT_EQ(::chmod(dir.Path().c_str(), c.folderMode), 0);
    Filler filler{{'G', 'I', 'F'}};
    std::string text;
    EXPECT_EQ(ErrorNumberOf([&] { WriteFileAtomically(target, filler.Fill()); }, &text), kErrPermissionDenied);
    EXPECT_EQ(text, "Permission denied: " + target);
    EXPECT_FALSE(filler.ran);
    ::chmod(dir.Path().c_str(), 0755);
    // The folder has its write permission back by now, which also lets its contents be deleted
    // later.
    EXPECT_EQ(FolderEntries(dir.Path()), c.fileMode != 0 ? std::set<std::string>{"picture.gif"}
                                                          : std::set<std::string>{});
    if (c.fileMode != 0) {
      EXPECT_EQ(ReadBytes(target), (Bytes{1, 2, 3}));
    }
  }
}

TEST(WriteFileAtomically, AFailingFillLeavesTheTargetAndNoTemporaryFile) {
  TempDir dir;
  const std::string target = dir.File("old.gif");
  WriteBytes(target, {7, 7, 7});
  // The fill writes, then reads past the end of what it wrote: the error names the target.
  std::string text;
  int number = ErrorNumberOf(
      [&] {
        WriteFileAtomically(target, [](ByteFile& file) {
          // 100 bytes are written, then 8 are read from offset 96. That read would end at 104, 4
          // bytes past the end, so the fill fails after it has already written something.
          file.WriteAt(0, Bytes(100, 0x20));
          std::array<std::uint8_t, 8> tail{};
          file.ReadAt(96, tail);
        });
      },
      &text);
  EXPECT_EQ(number, kErrPastEndOfFile);
  EXPECT_EQ(text, "Input past end of file: " + target);
  EXPECT_EQ(ReadBytes(target), (Bytes{7, 7, 7}));
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"old.gif"});
}

TEST(WriteFileAtomically, KeepRefusesAnyExistingNameAndWritesANewOne) {
  TempDir dir;
  WriteBytes(dir.File("old.gif"), {7});
  fs::create_symlink("old.gif", dir.Path() / "link.gif");
  // The link's own target does not exist, so a check that follows links would take this name for
  // free. With kKeep the name itself counts as taken.
  fs::create_symlink("nowhere.gif", dir.Path() / "dangling.gif");
  for (const char* name : {"old.gif", "link.gif", "dangling.gif"}) {
    Filler filler{{1, 2}};
    std::string text;
    EXPECT_EQ(ErrorNumberOf([&] { WriteFileAtomically(dir.File(name), filler.Fill(), ExistingTarget::kKeep); },
                            &text),
              kErrFileExists)
        << name;
    EXPECT_EQ(text, "File already exists: " + dir.File(name));
    EXPECT_FALSE(filler.ran) << name;
  }
  EXPECT_EQ(ReadBytes(dir.File("old.gif")), Bytes{7});
  // Nothing was written through the dangling link either.
  EXPECT_FALSE(fs::exists(dir.Path() / "nowhere.gif"));

  Filler filler{{1, 2}};
  WriteFileAtomically(dir.File("new.gif"), filler.Fill(), ExistingTarget::kKeep);
  EXPECT_EQ(ReadBytes(dir.File("new.gif")), (Bytes{1, 2}));
  EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"old.gif", "link.gif", "dangling.gif", "new.gif"}));
}

TEST(WriteFileAtomically, ReplaceKeepsTheReplacedFilesModeAndANewFileTakesTheUmask) {
  TempDir dir;
  const std::string old = dir.File("old.gif");
  WriteBytes(old, {7});
  // 0640 differs from the 0644 that a new file gets under the common umask 022, so a mode that was
  // not carried over would show.
  ASSERT_EQ(::chmod(old.c_str(), 0640), 0);
  Filler filler{{1, 2, 3}};
  WriteFileAtomically(old, filler.Fill());
  WriteFileAtomically(dir.File("new.gif"), filler.Fill());
  EXPECT_EQ(ReadBytes(old), (Bytes{1, 2, 3}));
  struct stat info {};
  ASSERT_EQ(::stat(old.c_str(), &info), 0);
  // The mask 07777 drops the file type bits that st_mode also holds and leaves the permission
  // bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // umask() reports the old mask only by setting a new one, so 022 is a throwaway value and the
  // next line puts the real mask back.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_EQ(::stat(dir.File("new.gif").c_str(), &info), 0);
  // With a umask of 022, for example, this expects 0666 & ~022 = 0644.
  EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
  EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"old.gif", "new.gif"}));
}

// The hidden temporary files in folder (".NAME.XXXXXX").
std::set<std::string> TemporaryFiles(const fs::path& folder) {
  std::set<std::string> names;
  for (const std::string& name : FolderEntries(folder)) {
    if (name.starts_with(".")) names.insert(name);
  }
  return names;
}

TEST(DeferredWrites, WaitingWritesAreCompleteButHiddenUntilCommittedTogether) {
  TempDir dir;
  WriteBytes(dir.File("old.gif"), {7, 7});
  std::vector<PendingWrite> waiting;
  {
    // While this object is in scope, WriteFileAtomically leaves its result waiting instead of
    // giving it the target's name. Take() hands the waiting writes over and leaves none behind,
    // and they outlive the scope.
    DeferredWrites deferred;
    // The temporary Filler dies at the end of this statement, so the fill has to run during the
    // call and not at the commit.
    WriteFileAtomically(dir.File("old.gif"), Filler{{1, 2, 3}}.Fill());
    WriteFileAtomically(dir.File("new.gif"), Filler{{4, 5}}.Fill(), ExistingTarget::kKeep);
    waiting = deferred.Take();
    EXPECT_TRUE(deferred.Take().empty());
  }
  // An ASSERT, because the next lines index the vector. The writes come back in the order they
  // were made.
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_EQ(waiting[0].Target(), dir.File("old.gif"));
  EXPECT_EQ(waiting[1].Target(), dir.File("new.gif"));
  // Each waits whole in its temporary file; the targets are as they were.
  EXPECT_EQ(ReadBytes(dir.File("old.gif")), (Bytes{7, 7}));
  EXPECT_FALSE(fs::exists(dir.Path() / "new.gif"));
  // The temporary names end in characters the test cannot predict, so the contents are compared
  // without regard to name or order.
  std::multiset<Bytes> contents;
  for (const std::string& name : TemporaryFiles(dir.Path())) contents.insert(ReadBytes(dir.File(name)));
  EXPECT_EQ(contents, (std::multiset<Bytes>{{1, 2, 3}, {4, 5}}));

  // The result has one entry for each write, in the same order, and a null pointer means that the
  // write succeeded.
  std::vector<std::exception_ptr> failures = CommitWrites(std::move(waiting));
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_FALSE(failures[0]);
  EXPECT_FALSE(failures[1]);
  EXPECT_EQ(ReadBytes(dir.File("old.gif")), (Bytes{1, 2, 3}));
  EXPECT_EQ(ReadBytes(dir.File("new.gif")), (Bytes{4, 5}));
  // Both temporary names are gone after the commit.
  EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"old.gif", "new.gif"}));

  // Without DeferredWrites a write is done when it returns.
  WriteFileAtomically(dir.File("now.gif"), Filler{{9}}.Fill());
  EXPECT_EQ(ReadBytes(dir.File("now.gif")), Bytes{9});
}

TEST(DeferredWrites, AWriteThatCannotTakeItsNameFailsAloneAndOneNeverCommittedLeavesNothing) {
  TempDir dir;
  std::vector<PendingWrite> waiting;
  {
    DeferredWrites deferred;
    WriteFileAtomically(dir.File("a.gif"), Filler{{1}}.Fill(), ExistingTarget::kKeep);
    WriteFileAtomically(dir.File("b.gif"), Filler{{2}}.Fill(), ExistingTarget::kKeep);
    WriteFileAtomically(dir.File("c.gif"), Filler{{3}}.Fill(), ExistingTarget::kKeep);
    WriteFileAtomically(dir.File("dropped.gif"), Filler{{4}}.Fill());
    waiting = deferred.Take();
  }
  ASSERT_EQ(waiting.size(), 4u);
  // Destroying a PendingWrite that was not committed removes its temporary file, so the count
  // falls from 4 to 3.
  waiting.pop_back();  // dropped.gif, never committed
  EXPECT_EQ(TemporaryFiles(dir.Path()).size(), 3u);
  // b.gif appears while the writes wait: its write, and it alone, is refused and its file stays.
  WriteBytes(dir.File("b.gif"), {8});
  std::vector<std::exception_ptr> failures = CommitWrites(std::move(waiting));
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_FALSE(failures[0]);
  // This must stop the test when null, since rethrowing a null exception_ptr is undefined
  // behaviour.
  ASSERT_TRUE(failures[1]);
  std::string text;
  // The failure was stored and not thrown by CommitWrites, so it is thrown again here to read its
  // number and text.
  EXPECT_EQ(ErrorNumberOf([&] { std::rethrow_exception(failures[1]); }, &text), kErrFileExists);
  EXPECT_EQ(text, "File already exists: " + dir.File("b.gif"));
  EXPECT_FALSE(failures[2]);
  EXPECT_EQ(ReadBytes(dir.File("a.gif")), Bytes{1});
  EXPECT_EQ(ReadBytes(dir.File("b.gif")), Bytes{8});
  EXPECT_EQ(ReadBytes(dir.File("c.gif")), Bytes{3});
  // The refused write for b.gif has left no temporary file, and dropped.gif never appeared.
  EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"a.gif", "b.gif", "c.gif"}));
}

}  // namespace
}  // namespace vitrello::testing
