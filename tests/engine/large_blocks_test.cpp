// SPDX-License-Identifier: GPL-3.0-or-later
// The batch command's large blocks: a freed block comes back for the next block of about its size, not
// for one much smaller or larger nor while it is held; and threads taking and giving blocks at once keep
// each their own whole.
#include "cli/large_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace vitrello::batch {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Where a block of `bytes` lay, freed again.
std::uintptr_t AddressOfABlock(std::size_t bytes) {
  std::vector<std::uint8_t> block(bytes, 1);
  return reinterpret_cast<std::uintptr_t>(block.data());
}

TEST(LargeBlocks, AFreedBlockServesTheNextOfAboutItsSize) {
  KeepLargeBlocks(64 * kMiB);
  const std::uintptr_t first = AddressOfABlock(9 * kMiB);
  EXPECT_EQ(AddressOfABlock(9 * kMiB), first);
  EXPECT_EQ(AddressOfABlock(9 * kMiB - 12345), first);
  EXPECT_NE(AddressOfABlock(3 * kMiB), first);   // too large a block for it to take
  EXPECT_NE(AddressOfABlock(40 * kMiB), first);  // too small
  {
    std::vector<std::uint8_t> held(9 * kMiB);  // while it is held, the next block is another
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(held.data()), first);
    EXPECT_NE(AddressOfABlock(9 * kMiB), first);
  }
  KeepLargeBlocks(0);
}

TEST(LargeBlocks, ThreadsKeepTheirOwnBlocksWhole) {
  KeepLargeBlocks(256 * kMiB);
  std::vector<std::thread> threads;
  std::vector<int> faults(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &faults] {
      for (int round = 0; round < 20; ++round) {
        const std::size_t bytes = (1 + (t + round) % 5) * kMiB + static_cast<std::size_t>(round);
        std::vector<std::uint8_t> block(bytes, static_cast<std::uint8_t>(t * 31 + round));
        std::vector<std::uint8_t> small(1000, 7);
        std::this_thread::yield();
        for (std::size_t i = 0; i < bytes; i += 4093) {
          if (block[i] != static_cast<std::uint8_t>(t * 31 + round)) ++faults[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(faults[static_cast<std::size_t>(t)], 0) << "thread " << t;
  KeepLargeBlocks(0);
}

}  // namespace
}  // namespace vitrello::batch
