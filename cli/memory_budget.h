// SPDX-License-Identifier: GPL-3.0-or-later
// The memory the batch's jobs may hold at once, so that -j N never holds more pictures than the machine
// can: before a job opens its file it reserves what its picture may take, and waits, in the order the
// jobs asked, until that much is free.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace vitrello::batch {

class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t bytes) : budget_(bytes) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // What this process may hold: VITRELLO_BATCH_MEMORY (in MiB) when set, else the memory the system has
  // available now, within the limit of the process's control group.
  static std::uint64_t ForThisMachine();

  std::uint64_t Bytes() const { return budget_; }

  // Memory reserved by a job, given back when the reservation ends.
  class Reservation {
   public:
    Reservation(Reservation&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) { other.budget_ = nullptr; }
    Reservation& operator=(Reservation&&) = delete;
    ~Reservation();

   private:
    friend class MemoryBudget;
    Reservation(MemoryBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
    MemoryBudget* budget_;
    std::uint64_t bytes_;
  };

  // Waits until `bytes` fits beside what is held, after every job that asked before, and reserves it. A
  // job that needs more than the whole budget waits until nothing is held, and then runs alone.
  Reservation Reserve(std::uint64_t bytes);
  // Reserves `bytes` when that is possible at once (no one waiting before it), else none.
  std::optional<Reservation> TryReserve(std::uint64_t bytes);

 private:
  bool Fits(std::uint64_t bytes) const { return held_ == 0 || held_ + bytes <= budget_; }
  void Release(std::uint64_t bytes);

  const std::uint64_t budget_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t held_ = 0;
  std::uint64_t nextTicket_ = 0;  // given to the next job that asks
  std::uint64_t serving_ = 0;     // the ticket whose job may reserve next
};

// The most that converting the file at path may hold, as its header tells: three times its picture in
// RGBA (what a decoder may take at most) and the bytes read, and for an animation whose frames are kept
// those frames twice and what the save composes each on; for a file whose header tells no size, eight
// times the file.
std::uint64_t JobMemoryEstimate(const std::string& path);

}  // namespace vitrello::batch
