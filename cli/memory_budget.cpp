// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's memory budget: what the machine has available, the jobs' reservations in turn, and each
// job's estimate from its file's header.
#include "cli/memory_budget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "imagefiles/imaging_component.h"

namespace vitrello::batch {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// What any job takes besides its picture: the component, the working files' headers, the thread.
constexpr std::uint64_t kJobOverhead = 16 * kMiB;
constexpr std::uint64_t kRgbaBytes = 4;
constexpr std::uint64_t kPeakRgbaTimes = 3;
constexpr std::uint64_t kUnknownSizeFileTimes = 8;
// An animation's frames are held as read, with the frame being written, and each frame of the save is
// composed on the screen in colours and a mask (four bytes a pixel for the screen, four for the screen
// before the frame, three for its colours, one for its mask, one for its indices, and a few for the fill).
constexpr std::uint64_t kFrameCopies = 2;
constexpr std::uint64_t kComposedFrameBytes = 16;

// A number from the first line of a file ("max" and what does not read as one give none).
std::optional<std::uint64_t> NumberInFile(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  if (!(in >> text)) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// MemAvailable of /proc/meminfo, in bytes.
std::optional<std::uint64_t> AvailableMemory() {
  std::ifstream in("/proc/meminfo");
  std::string name;
  std::uint64_t kib = 0;
  std::string unit;
  while (in >> name >> kib >> unit) {
    if (name == "MemAvailable:") return kib * 1024;
  }
  return std::nullopt;
}

// What the process's cgroup (v2) still allows, when it sets a limit.
std::optional<std::uint64_t> ControlGroupRoom() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("0::")) continue;
    std::string folder = "/sys/fs/cgroup" + line.substr(3);
    std::optional<std::uint64_t> limit = NumberInFile(folder + "/memory.max");
    std::optional<std::uint64_t> used = NumberInFile(folder + "/memory.current");
    if (!limit) return std::nullopt;
    return *limit > used.value_or(0) ? *limit - used.value_or(0) : 0;
  }
  return std::nullopt;
}

}  // namespace

std::uint64_t MemoryBudget::ForThisMachine() {
  if (const char* given = std::getenv("VITRELLO_BATCH_MEMORY")) {
    std::uint64_t mib = 0;
    std::string_view text(given);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mib);
    if (error == std::errc() && end == text.data() + text.size() && mib > 0) return mib * kMiB;
  }
  std::uint64_t bytes = AvailableMemory().value_or(
      static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) / 2);
  if (std::optional<std::uint64_t> room = ControlGroupRoom()) bytes = std::min(bytes, *room);
  return bytes;
}

MemoryBudget::Reservation::~Reservation() {
  if (budget_ != nullptr) budget_->Release(bytes_);
}

MemoryBudget::Reservation MemoryBudget::Reserve(std::uint64_t bytes) {
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = nextTicket_++;
  changed_.wait(lock, [&] { return serving_ == ticket && Fits(bytes); });
  held_ += bytes;
  ++serving_;
  changed_.notify_all();
  return Reservation(this, bytes);
}

std::optional<MemoryBudget::Reservation> MemoryBudget::TryReserve(std::uint64_t bytes) {
  std::lock_guard lock(mutex_);
  if (serving_ != nextTicket_ || !Fits(bytes)) return std::nullopt;
  ++nextTicket_;
  ++serving_;
  held_ += bytes;
  return Reservation(this, bytes);
}

void MemoryBudget::Release(std::uint64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    held_ -= bytes;
  }
  changed_.notify_all();
}

std::uint64_t JobMemoryEstimate(const std::string& path) {
  std::optional<FileHeader> header = ImageFileHeader(path);
  if (!header) return kJobOverhead;  // refused from its header: the open ends there
  std::uint64_t pixels = static_cast<std::uint64_t>(std::max<std::int64_t>(header->size.width, 0)) *
                         static_cast<std::uint64_t>(std::max<std::int64_t>(header->size.height, 0));
  if (pixels == 0) return kJobOverhead + kUnknownSizeFileTimes * header->bytesNeeded;
  std::uint64_t frames = 0;
  if (header->framePixels > 0) {
    frames = kFrameCopies * (header->framePixels + header->frames * kFrameOverhead) + kComposedFrameBytes * pixels;
  }
  return kJobOverhead + kPeakRgbaTimes * kRgbaBytes * pixels + header->bytesNeeded + frames;
}

}  // namespace vitrello::batch
