// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's memory budget: what fits beside what is held, a job larger than the budget alone, each
// job's estimate from its file's header, the batch's jobs kept within a budget, and a batch of one file
// keeping nothing it freed.
#include "cli/memory_budget.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "codecs/bmp_codec.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello::batch {
namespace {

using testing::Quote;
using testing::TempDir;

TEST(MemoryBudget, ReservesWhatFitsBesideWhatIsHeld) {
  MemoryBudget budget(100);
  std::optional<MemoryBudget::Reservation> first = budget.TryReserve(60);
  ASSERT_TRUE(first);
  EXPECT_FALSE(budget.TryReserve(50));
  {
    std::optional<MemoryBudget::Reservation> second = budget.TryReserve(40);
    EXPECT_TRUE(second);
    EXPECT_FALSE(budget.TryReserve(1));
  }
  first.reset();
  EXPECT_TRUE(budget.TryReserve(100));
}

TEST(MemoryBudget, AJobLargerThanTheBudgetRunsAlone) {
  MemoryBudget budget(100);
  {
    MemoryBudget::Reservation small = budget.Reserve(10);
    EXPECT_FALSE(budget.TryReserve(500));
  }
  std::optional<MemoryBudget::Reservation> large = budget.TryReserve(500);
  ASSERT_TRUE(large);
  EXPECT_FALSE(budget.TryReserve(1));
}

TEST(MemoryBudget, TheEstimateIsThreeTimesThePictureInRgbaAndTheBytesRead) {
  TempDir dir;
  std::string bmp = dir.File("picture.bmp");
  testing::WriteBytes(bmp, EncodeBmp(testing::TrueColor(100, 50, std::vector<Rgb>(5000, testing::kRed))));
  const std::uint64_t overhead = 16 << 20;
  EXPECT_EQ(JobMemoryEstimate(bmp), overhead + 3 * 4 * 5000 + 54 + 300 * 50);
  testing::WriteBytes(dir.File("broken.bmp"), {'B', 'M', 0, 0});
  EXPECT_EQ(JobMemoryEstimate(dir.File("broken.bmp")), overhead);  // refused at its header
  EXPECT_EQ(JobMemoryEstimate(dir.File("missing.bmp")), overhead);
}

// Six jobs at once would hold six pictures; a budget of two jobs' estimates lets one run at a time.
TEST(MemoryBudget, KeepsTheBatchsJobsWithinIt) {
  TempDir dir;
  std::string files;
  for (int i = 0; i < 6; ++i) {
    std::string path = dir.File("p" + std::to_string(i) + ".jpg");
    testing::RunOrFail("convert-im6.q16 -size 2048x2048 gradient:'#3366cc'-'#cc6633' -quality 90 " + Quote(path));
    files += " " + Quote(path);
  }
  const std::uint64_t estimate = JobMemoryEstimate(dir.File("p0.jpg"));
  const std::uint64_t budget = 3 * estimate / 2;  // one job, not two
  testing::MeasuredResult result = testing::RunMeasured(
      "VITRELLO_BATCH_MEMORY=" + std::to_string(budget >> 20) + " " + testing::Batch() +
      " -j 6 --out-dir " + Quote(dir.File("out")) + files + " 2>&1");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_LT(static_cast<std::uint64_t>(result.peakKib) * 1024, estimate) << result.output;
}

// Freed large blocks are kept only for a job's next file: a run of one file, which has none, ends with a
// peak of what it holds at once (kept, the blocks it freed raised it to twice the RGBA picture).
TEST(MemoryBudget, ABatchOfOneFileKeepsNoFreedBlocks) {
  TempDir dir;
  const std::string photo = dir.File("noise.jpg");
  testing::RunOrFail("convert-im6.q16 -size 3000x3000 gradient:'#3366cc'-'#cc6633' -attenuate 0.5 "
                     "+noise Gaussian -quality 90 " + Quote(photo));
  const long rgbaKib = 3000L * 3000 * 4 / 1024;
  for (const char* jobs : {"1", "4"}) {
    testing::MeasuredResult result = testing::RunMeasured(testing::Batch() + " -j " + jobs +
                                                          " --flatten white -o " + Quote(dir.File("out.gif")) +
                                                          " --force " + Quote(photo) + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_LT(result.peakKib, rgbaKib * 8 / 5) << "-j " << jobs;
  }
}

}  // namespace
}  // namespace vitrello::batch
