// SPDX-License-Identifier: GPL-3.0-or-later
// Every program on the engine decides how the OpenMP runtime's threads wait and whether they are bound to
// cores, whatever the environment says, and starts once for it: run directly or through the dynamic
// loader (as from a mount that forbids running programs), with any size of environment. The runtime
// reports what it read as it loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

namespace fs = std::filesystem;

// Spinning threads, bound to cores, as a user's environment may ask for them; the runtime reports in full.
constexpr const char* kHostileEnvironment =
    "OMP_DISPLAY_ENV=verbose OMP_WAIT_POLICY=active GOMP_SPINCOUNT=infinite OMP_PROC_BIND=true "
    "OMP_PLACES=cores GOMP_CPU_AFFINITY=0 ";

void ExpectQuietThreads(const std::string& runtimeReport, const std::string& how) {
  for (const char* setting : {"OMP_WAIT_POLICY = 'PASSIVE'", "GOMP_SPINCOUNT = '0'", "OMP_PROC_BIND = 'FALSE'",
                              "OMP_PLACES = ''", "OMP_DYNAMIC = 'FALSE'"}) {
    EXPECT_NE(runtimeReport.find(setting), std::string::npos) << how << ": " << setting << "\n" << runtimeReport;
  }
}

std::string ProgramFolder() { return fs::path(BatchProgram()).parent_path().string(); }

// The dynamic loader the programs name, which runs a program given as its argument.
std::string Loader() {
  return RunOrFail("readelf -lW " + Quote(BatchProgram()) +
                   " | sed -n 's/.*Requesting program interpreter: \\(.*\\)]$/\\1/p' | tr -d '\\n'");
}

struct Start {
  const char* how;
  std::string prefix;  // what comes before the program on the command line
};

std::vector<Start> Starts() {
  return {{"directly", ""},
          {"through the loader", Quote(Loader()) + " "},
          {"with 5000 entries in the environment", "env $(seq -f V%g=x 5000) "}};
}

TEST(ThreadEnvironment, TheBatchCommandStartsOnceWithThreadsThatSleepWhenIdleUnbound) {
  TempDir dir;
  const std::string in = dir.File("in.bmp");
  RunOrFail(std::string(kImageMagick) + " -size 6x4 xc:white -fill red -draw 'point 3,2' BMP3:" + Quote(in));
  for (const Start& start : Starts()) {
    const std::string batch = start.prefix + Quote(BatchProgram());
    const std::string report = dir.File("report");
    // A second start of the program by the loader would be the loader's own version.
    const std::string version = RunOrFail(kHostileEnvironment + batch + " --version 2>" + Quote(report));
    EXPECT_EQ(version.rfind("vitrello-batch (Vitrello) ", 0), 0u) << start.how << "\n" << version;
    ExpectQuietThreads(RunOrFail("cat " + Quote(report)), start.how);
    const std::string out = dir.File("out.gif");
    RunOrFail(kHostileEnvironment + batch + " --force -o " + Quote(out) + " " + Quote(in) + " 2>/dev/null");
    EXPECT_EQ(DecodeWithPillow(out).At(0, 0)[3], 0) << start.how;
  }
}

TEST(ThreadEnvironment, TheWindowsThreadsSleepWhenIdleUnbound) {
  TempDir home;
  const std::string window = ProgramFolder() + "/vitrello";
  int run = 0;
  for (const Start& start : Starts()) {
    // A report of its own for each start: the wait below must never find an earlier start's.
    const std::string report = home.File("report" + std::to_string(++run));
    // The runtime reports as the program loads; the window is ended once it has.
    RunOrFail("HOME=" + Quote(home.Path().string()) + " QT_QPA_PLATFORM=offscreen " + kHostileEnvironment +
              start.prefix + Quote(window) + " >/dev/null 2>" + Quote(report) + " & pid=$!; for i in $(seq 1200); " +
              "do grep -q 'DISPLAY ENVIRONMENT END' " + Quote(report) + " && break; kill -0 $pid 2>/dev/null || break; " +
              "sleep 0.05; done; " +
              "kill -9 $pid; wait $pid 2>/dev/null; true");
    ExpectQuietThreads(RunOrFail("cat " + Quote(report)), start.how);
  }
}

// The test programs run the engine too; they list their tests and end.
TEST(ThreadEnvironment, TheTestProgramsThreadsSleepWhenIdleUnbound) {
  for (const char* program : {"engine_tests", "gui_tests"}) {
    const std::string path = ProgramFolder() + "/" + program;
    ExpectQuietThreads(RunOrFail(std::string("QT_QPA_PLATFORM=offscreen ") + kHostileEnvironment + Quote(path) +
                                 " --gtest_list_tests 2>&1 >/dev/null"),
                       program);
  }
}

// The hook that edits the environment lies in the executable's .preinit_array, which runs before the
// runtime reads it: every program here that loads the runtime has one, the benchmarks too when built.
TEST(ThreadEnvironment, EveryProgramThatLoadsTheRuntimeEditsItsEnvironmentFirst) {
  const std::string listed = RunOrFail(
      "cd " + Quote(ProgramFolder()) + " && for program in *; do "
      "[ -f \"$program\" ] && [ -x \"$program\" ] && ldd \"./$program\" 2>/dev/null | grep -q libgomp || continue; "
      "readelf -SW \"$program\" | grep -q ' \\.preinit_array ' && echo \"hook $program\" || echo \"none $program\"; "
      "done");
  EXPECT_EQ(listed.find("none "), std::string::npos) << listed;
  for (const char* program : {"vitrello", "vitrello-batch", "engine_tests", "gui_tests"}) {
    EXPECT_NE(listed.find(std::string("hook ") + program + "\n"), std::string::npos) << program << "\n" << listed;
  }
}

}  // namespace
}  // namespace vitrello::testing
