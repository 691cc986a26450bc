// SPDX-License-Identifier: GPL-3.0-or-later
// The batch command's refusal of hostile files, measured.
#include "tests/support/hostile_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {

// Runs the batch program on each file in turn and judges the refusal by exit code, output and peak
// memory. The checks are non-fatal, so one file's failure leaves the others tested.
void ExpectRefusedCheaplyByTheBatch(const std::vector<HostileFile>& files, const std::string& fileName) {
  for (const HostileFile& file : files) {
    SCOPED_TRACE(file.name);
    TempDir dir;
    std::string path = dir.File(fileName);
    WriteBytes(path, file.bytes);
    MeasuredResult result = RunMeasured(Batch() + " --info 0,0 " + Quote(path) + " 2>&1");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // 2>&1 merges both streams, so a stray line on either one breaks the count.
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
    EXPECT_EQ(result.output.rfind("vitrello-batch: " + path + ": ", 0), 0u) << result.output;
    EXPECT_NE(result.output.find(file.text), std::string::npos) << result.output;
    EXPECT_LT(result.peakKib, kLargestRefusalKib) << result.output;
  }
}

}  // namespace vitrello::testing
