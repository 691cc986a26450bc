// SPDX-License-Identifier: GPL-3.0-or-later
// vitrello-batch's outputs made durable and given their names in rounds, as strace sees its system calls:
// each temporary file written and closed, then synced with the others of its round, renamed only once
// every sync of the round has returned, the folder synced after the renames, once a round; and an
// interrupt while outputs wait for their round leaves those renamed earlier whole and the others absent.
// strace delays every fsync, so that the rounds are slow enough for the files to gather in them.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

extern char** environ;

namespace vitrello::testing {
namespace {

namespace fs = std::filesystem;

// One system call's start or end, in the order strace saw them, with the paths it names: the file of a
// descriptor (strace -y) or the two names of a rename.
struct Call {
  std::string name;
  bool start = true;
  std::string path;
  std::string to;  // a rename's new name
};

// The start and end of each call in strace's trace of every thread (strace -f -y -o TRACE).
std::vector<Call> ReadTrace(const std::string& path) {
  static const std::regex whole(R"(^\d+ +(\w+)\((.*)\) += .*$)");
  static const std::regex unfinished(R"(^(\d+) +(\w+)\((.*) <unfinished \.\.\.>$)");
  static const std::regex resumed(R"(^(\d+) +<\.\.\. (\w+) resumed>.*$)");
  static const std::regex descriptor(R"(^\d+<([^>]*)>)");
  static const std::regex names(R"re("([^"]*)", (?:AT_FDCWD[^,]*, )?"([^"]*)")re");
  std::vector<Call> calls;
  std::map<std::string, Call> open;  // by thread
  auto parsed = [&](const std::string& name, const std::string& arguments) {
    Call call{name};
    std::smatch found;
    if (std::regex_search(arguments, found, names)) {
      call.path = found[1];
      call.to = found[2];
    } else if (std::regex_search(arguments, found, descriptor)) {
      call.path = found[1];
    }
    return call;
  };
  std::ifstream trace(path);
  std::string line;
  std::smatch found;
  while (std::getline(trace, line)) {
    if (std::regex_match(line, found, unfinished)) {
      Call call = parsed(found[2], found[3]);
      open[found[1]] = call;
      calls.push_back(call);
    } else if (std::regex_match(line, found, resumed)) {
      Call call = open[found[1]];
      call.start = false;
      calls.push_back(call);
    } else if (std::regex_match(line, found, whole)) {
      Call call = parsed(found[1], found[2]);
      calls.push_back(call);
      call.start = false;
      calls.push_back(call);
    }
  }
  return calls;
}

class BatchOutputRoundsTest : public ::testing::Test {
 protected:
  // Eight small pictures, each on a flat background of its own.
  std::vector<std::string> Pictures() {
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) {
      std::string path = dir.File("in" + std::to_string(i) + ".bmp");
      RunOrFail(std::string(kImageMagick) + " -size 40x30 xc:'rgb(" + std::to_string(30 * i) + ",90,200)' -fill " +
                "'#cc2222' -draw 'rectangle 8,6 " + std::to_string(20 + i) + ",20' BMP3:" + Quote(path));
      paths.push_back(path);
    }
    return paths;
  }
  // strace's arguments for vitrello-batch converting `inputs` into `out`, every fsync held for
  // `delayMicroseconds` before it returns.
  std::vector<std::string> Traced(const std::vector<std::string>& inputs, const std::string& out, int jobs,
                                  int delayMicroseconds) {
    std::vector<std::string> arguments{"strace", "-f", "-qq", "-y", "-o", trace,
                                       "-e", "trace=close,fsync,rename,renameat2",
                                       "-e", "inject=fsync:delay_exit=" + std::to_string(delayMicroseconds),
                                       BatchProgram(), "-q", "-j", std::to_string(jobs), "--out-dir", out};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    return arguments;
  }
  static std::string CommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) line += Quote(argument) + " ";
    return line;
  }
  // The hidden temporary files in folder.
  static std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().starts_with(".")) found.push_back(entry.path());
    }
    return found;
  }

  TempDir dir;
  std::string trace = dir.File("trace");
};

TEST_F(BatchOutputRoundsTest, EachRoundIsWrittenClosedSyncedRenamedAndItsFolderSyncedInThatOrder) {
  const std::vector<std::string> inputs = Pictures();
  const std::string out = dir.File("out");
  RunOrFail(CommandLine(Traced(inputs, out, 4, 200000)) + " 2>&1");
  const std::vector<Call> calls = ReadTrace(trace);

  // Where each step of a temporary file happens: its first close (the writer's), the start and end of
  // its fsync, the start and end of its rename; and the ends of the folder's syncs.
  struct Steps {
    std::optional<std::size_t> closed, syncStart, syncEnd, renameStart, renameEnd;
    std::string output;
  };
  std::map<std::string, Steps> temporaries;
  std::vector<std::size_t> folderSyncStarts;
  std::vector<std::pair<std::size_t, std::size_t>> syncs;  // each temporary file's fsync, start to end
  std::map<std::string, std::size_t> syncStarted;
  const std::string hidden = out + "/.";
  for (std::size_t at = 0; at < calls.size(); ++at) {
    const Call& call = calls[at];
    if (call.name == "fsync" && call.path == out && call.start) folderSyncStarts.push_back(at);
    if (!call.path.starts_with(hidden)) continue;
    Steps& steps = temporaries[call.path];
    if (call.name == "close" && !call.start && !steps.closed) steps.closed = at;
    if (call.name == "fsync" && call.start) steps.syncStart = at;
    if (call.name == "fsync" && !call.start) {
      steps.syncEnd = at;
      syncs.emplace_back(*steps.syncStart, at);
    }
    if (call.name.starts_with("rename") && call.start) {
      steps.renameStart = at;
      steps.output = call.to;
    }
    if (call.name.starts_with("rename") && !call.start) steps.renameEnd = at;
  }

  ASSERT_EQ(temporaries.size(), inputs.size());
  std::set<std::string> outputs;
  for (const auto& [temporary, steps] : temporaries) {
    SCOPED_TRACE(temporary);
    ASSERT_TRUE(steps.closed && steps.syncStart && steps.syncEnd && steps.renameStart && steps.renameEnd);
    EXPECT_LT(*steps.closed, *steps.syncStart);
    EXPECT_LT(*steps.syncEnd, *steps.renameStart);
    // The folder is synced after the rename.
    EXPECT_TRUE(std::any_of(folderSyncStarts.begin(), folderSyncStarts.end(),
                            [&](std::size_t at) { return at > *steps.renameEnd; }));
    outputs.insert(steps.output);
  }
  std::set<std::string> expected;
  for (const std::string& input : inputs) expected.insert(out + "/" + fs::path(input).stem().string() + ".gif");
  EXPECT_EQ(outputs, expected);
  // No rename while a sync of a temporary file is under way: a round's files are all synced first.
  for (const auto& [temporary, steps] : temporaries) {
    for (const auto& [start, end] : syncs) {
      EXPECT_FALSE(*steps.renameStart > start && *steps.renameStart < end) << temporary;
    }
  }
  // The folder's sync is paid once a round, not once a file.
  EXPECT_GE(folderSyncStarts.size(), 1u);
  EXPECT_LT(folderSyncStarts.size(), inputs.size());
  EXPECT_TRUE(Temporaries(out).empty());
}

TEST_F(BatchOutputRoundsTest, AnInterruptWhileOutputsWaitLeavesTheRenamedOnesWholeAndTheOthersAbsent) {
  const std::vector<std::string> inputs = Pictures();
  const std::string reference = dir.File("reference");
  RunOrFail(Quote(BatchProgram()) + " -q -j 1 --out-dir " + Quote(reference) + " " +
            CommandLine(inputs));
  const std::string out = dir.File("out");
  // One job, the files in order: the first round starts with the first files, and its slow syncs leave
  // the others waiting.
  std::vector<std::string> arguments = Traced(inputs, out, 1, 1000000);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t strace = -1;
  ASSERT_EQ(::posix_spawnp(&strace, "strace", nullptr, nullptr, argv.data(), environ), 0);
  // Once an output has taken its name while others wait as temporary files, the interrupt: each round
  // holds its outputs for the two delayed syncs, so that those waiting cannot take their names before it.
  auto outputs = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) {
      if (!entry.path().filename().string().starts_with(".")) names.insert(entry.path().filename());
    }
    return names;
  };
  bool waiting = false;
  for (int i = 0; i < 3000 && !waiting; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    waiting = fs::exists(out) && !outputs().empty() && !Temporaries(out).empty();
  }
  ASSERT_TRUE(waiting);
  std::string children;
  std::ifstream(("/proc/" + std::to_string(strace) + "/task/" + std::to_string(strace) + "/children").c_str()) >>
      children;
  ASSERT_FALSE(children.empty());
  ASSERT_EQ(::kill(std::stoi(children), SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(strace, &status, 0), strace);

  // No temporary file is left; the outputs that had their names are whole, the others absent.
  EXPECT_TRUE(Temporaries(out).empty());
  const std::set<std::string> left = outputs();
  EXPECT_FALSE(left.empty());
  EXPECT_LT(left.size(), inputs.size());
  for (const std::string& name : left) EXPECT_EQ(ReadBytes(out + "/" + name), ReadBytes(reference + "/" + name)) << name;
}

}  // namespace
}  // namespace vitrello::testing
