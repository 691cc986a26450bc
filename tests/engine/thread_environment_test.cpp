// SPDX-License-Identifier: GPL-3.0-or-later
// The window and the batch command decide how the OpenMP runtime's threads wait and whether they are
// bound to cores, whatever the environment says: the runtime reports what it read as it loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

// Spinning threads, bound to cores, as a user's environment may ask for them.
constexpr const char* kHostileEnvironment =
    "OMP_DISPLAY_ENV=true OMP_WAIT_POLICY=active GOMP_SPINCOUNT=infinite OMP_PROC_BIND=true "
    "OMP_PLACES=cores GOMP_CPU_AFFINITY=0 ";

void ExpectQuietThreads(const std::string& runtimeReport) {
  EXPECT_NE(runtimeReport.find("OMP_WAIT_POLICY = 'PASSIVE'"), std::string::npos) << runtimeReport;
  EXPECT_NE(runtimeReport.find("OMP_PROC_BIND = 'FALSE'"), std::string::npos) << runtimeReport;
  EXPECT_NE(runtimeReport.find("OMP_DYNAMIC = 'FALSE'"), std::string::npos) << runtimeReport;
}

TEST(ThreadEnvironment, TheBatchCommandsThreadsSleepWhenIdleUnbound) {
  ExpectQuietThreads(RunOrFail(std::string(kHostileEnvironment) + Quote(BatchProgram()) + " --help 2>&1 >/dev/null"));
}

TEST(ThreadEnvironment, TheWindowsThreadsSleepWhenIdleUnbound) {
  TempDir home;
  const std::string window = (std::filesystem::path(BatchProgram()).parent_path() / "vitrello").string();
  const std::string report = home.File("report");
  // The runtime reports as the program loads; the window is ended once it has.
  RunOrFail("HOME=" + Quote(home.Path().string()) + " QT_QPA_PLATFORM=offscreen " + kHostileEnvironment +
            Quote(window) + " >/dev/null 2>" + Quote(report) + " & pid=$!; for i in $(seq 200); do grep -q " +
            "'DISPLAY ENVIRONMENT END' " + Quote(report) + " && break; sleep 0.05; done; kill -9 $pid; wait $pid; true");
  ExpectQuietThreads(RunOrFail("cat " + Quote(report)));
}

}  // namespace
}  // namespace vitrello::testing
