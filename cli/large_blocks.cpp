// SPDX-License-Identifier: GPL-3.0-or-later
// Large blocks kept for reuse, and the program's operator new and delete that take and give them.
#include "cli/large_blocks.h"

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace vitrello::batch {

namespace {

constexpr std::size_t kLargeBlock = std::size_t{1} << 20;  // smaller blocks are malloc's; a block's size
                                                           // is a multiple of this
// Blocks at once, live and kept; past this many, large blocks are malloc's too.
constexpr std::size_t kMostBlocks = 1024;

// The large blocks, each either held by the program or kept for reuse.
class LargeBlocks {
 public:
  // A block of at least `size` bytes, or nullptr when none can be had here.
  void* Take(std::size_t size) {
    const std::size_t capacity = (size + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
    {
      std::lock_guard lock(mutex_);
      // The smallest kept block that fits without wasting more than a quarter of it.
      Block* best = nullptr;
      for (std::size_t i = 0; i < count_; ++i) {
        Block& block = blocks_[i];
        if (block.kept && block.capacity >= capacity && block.capacity - capacity <= block.capacity / 4 &&
            (!best || block.capacity < best->capacity)) {
          best = &block;
        }
      }
      if (best) {
        best->kept = false;
        keptBytes_ -= best->capacity;
        return best->address;
      }
      if (count_ == kMostBlocks) return nullptr;
    }
    void* address = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return nullptr;
    std::lock_guard lock(mutex_);
    if (count_ == kMostBlocks) {
      ::munmap(address, capacity);
      return nullptr;
    }
    blocks_[count_++] = Block{address, capacity, false};
    live_.fetch_add(1, std::memory_order_relaxed);
    return address;
  }

  // Takes back a block of this class: kept while there is room for it, else unmapped. False for an
  // address that is not one.
  bool Give(void* address) {
    if (live_.load(std::memory_order_relaxed) == 0) return false;
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < count_; ++i) {
      Block& block = blocks_[i];
      if (block.address != address || block.kept) continue;
      if (keptBytes_ + block.capacity <= limit_) {
        block.kept = true;
        keptBytes_ += block.capacity;
        return true;
      }
      ::munmap(block.address, block.capacity);
      block = blocks_[--count_];
      live_.fetch_sub(1, std::memory_order_relaxed);
      return true;
    }
    return false;
  }

  // Keeps at most `bytes` from now on, unmapping kept blocks past that.
  void Limit(std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    limit_ = bytes;
    for (std::size_t i = 0; i < count_ && keptBytes_ > limit_;) {
      Block& block = blocks_[i];
      if (!block.kept) {
        ++i;
        continue;
      }
      ::munmap(block.address, block.capacity);
      keptBytes_ -= block.capacity;
      block = blocks_[--count_];
      live_.fetch_sub(1, std::memory_order_relaxed);
    }
  }

 private:
  struct Block {
    void* address;
    std::size_t capacity;
    bool kept;
  };

  std::mutex mutex_;
  std::array<Block, kMostBlocks> blocks_{};
  std::size_t count_ = 0;
  std::size_t keptBytes_ = 0;
  std::uint64_t limit_ = 0;
  std::atomic<std::size_t> live_{0};  // blocks of this class, so that a small block's delete need not look
};

// Made on the first allocation and never destroyed: blocks are freed until the program's very end.
LargeBlocks& Blocks() {
  alignas(LargeBlocks) static unsigned char storage[sizeof(LargeBlocks)];
  static LargeBlocks* const blocks = new (storage) LargeBlocks;
  return *blocks;
}

void* Allocate(std::size_t size) {
  if (size >= kLargeBlock) {
    if (void* block = Blocks().Take(size)) return block;
  }
  for (;;) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void Free(void* block) noexcept {
  if (block && !Blocks().Give(block)) std::free(block);
}

void FreeSized(void* block, std::size_t size) noexcept {
  if (size < kLargeBlock) {
    std::free(block);
  } else {
    Free(block);
  }
}

}  // namespace

void KeepLargeBlocks(std::uint64_t bytes) { Blocks().Limit(bytes); }

}  // namespace vitrello::batch

void* operator new(std::size_t size) { return vitrello::batch::Allocate(size); }
void* operator new[](std::size_t size) { return vitrello::batch::Allocate(size); }
void operator delete(void* block) noexcept { vitrello::batch::Free(block); }
void operator delete[](void* block) noexcept { vitrello::batch::Free(block); }
void operator delete(void* block, std::size_t size) noexcept { vitrello::batch::FreeSized(block, size); }
void operator delete[](void* block, std::size_t size) noexcept { vitrello::batch::FreeSized(block, size); }
