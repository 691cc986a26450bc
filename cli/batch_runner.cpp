// The batch's worker threads and its report on standard error.
#include "cli/batch_runner.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "base/runtime_error.h"
#include "imagefiles/image.h"

namespace vitrello::batch {

namespace {

constexpr const char* kProgramName = "vitrello-batch";
constexpr const char* kClearLine = "\r\033[K";

// Standard error shared by the workers: failure lines, and the progress line kept last on a terminal.
class Report {
 public:
  explicit Report(std::size_t total) : total_(total), progress_(::isatty(STDERR_FILENO) == 1) {}

  // A file has ended, with the reason when it failed, else with the task's note when it has one.
  void Ended(const std::string& file, const std::optional<std::string>& failure,
             const std::optional<std::string>& note) {
    std::lock_guard lock(mutex_);
    ++done_;
    if (failure) ++failed_;
    if (const std::optional<std::string>& line = failure ? failure : note) {
      if (progress_) std::fputs(kClearLine, stderr);
      std::fprintf(stderr, "%s: %s: %s\n", kProgramName, ShownName(file).c_str(), OneLine(*line).c_str());
    }
    ShowProgress();
  }
  void Finish() {
    std::lock_guard lock(mutex_);
    if (progress_) std::fputs(kClearLine, stderr);
    std::fflush(stderr);
  }
  std::size_t FailedCount() const { return failed_; }

 private:
  void ShowProgress() {
    if (!progress_) return;
    std::fprintf(stderr, "%s%s: %zu of %zu files done, %zu failed", kClearLine, kProgramName, done_, total_,
                 failed_);
    std::fflush(stderr);
  }

  std::mutex mutex_;
  std::size_t total_;
  std::size_t done_ = 0;
  std::size_t failed_ = 0;
  bool progress_;
};

}  // namespace

int ProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return std::max(1u, std::thread::hardware_concurrency());
}

std::string FailureReason(const std::string& file) {
  try {
    throw;
  } catch (const Refusal& refusal) {
    return refusal.what();
  } catch (const PictureTooLarge& tooLarge) {
    return TooLargeToOpenText(tooLarge.Size());
  } catch (...) {
    RuntimeError error = CurrentError();
    const std::string& detail = error.Detail();
    if (detail == file) return std::string(ErrorText(error.Number()));
    if (detail.starts_with(file + ": ")) return ErrorTextWithDetail(error.Number(), detail.substr(file.size() + 2));
    return error.Text();
  }
}

std::string OneLine(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      line += c;
      continue;
    }
    switch (c) {
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      case '\t': line += "\\t"; break;
      default: line += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
    }
  }
  return line;
}

std::string ShownName(std::string_view file) {
  bool plain = std::none_of(file.begin(), file.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  if (plain) return std::string(file);
  std::string quoted = "\"";
  for (char c : file) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return OneLine(quoted + "\"");
}

std::size_t RunFiles(const std::vector<std::string>& files, int jobs, const FileTask& task, MemoryBudget* budget) {
  Report report(files.size());
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t index = next++; index < files.size(); index = next++) {
      std::optional<std::string> failure;
      std::optional<std::string> note;
      try {
        std::optional<MemoryBudget::Reservation> held;
        if (budget != nullptr) held.emplace(budget->Reserve(JobMemoryEstimate(files[index])));
        ImagingComponent component;
        note = task(component, index);
      } catch (...) {
        failure = FailureReason(files[index]);
      }
      report.Ended(files[index], failure, note);
    }
  };
  std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), files.size());
  std::vector<std::thread> workers;
  try {
    for (std::size_t i = 1; i < threads; ++i) workers.emplace_back(worker);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones running share the files.
  }
  worker();
  for (std::thread& thread : workers) thread.join();
  report.Finish();
  return report.FailedCount();
}

void ReportLine(const std::string& text) { std::fprintf(stderr, "%s: %s\n", kProgramName, OneLine(text).c_str()); }

}  // namespace vitrello::batch
