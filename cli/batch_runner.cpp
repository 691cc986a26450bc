// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's worker threads and its report on standard error.
#include "cli/batch_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/conversions.h"
#include "base/runtime_error.h"
#include "cli/output_files.h"
#include "picture/image.h"
#include "reduction/reduction_threads.h"

namespace vitrello::batch {

namespace {

// Runs one task per file on several threads and reports to standard error how each file ended.
// RunFiles fixes a starting order, then its workers draw positions from a shared atomic counter
// until none are left. An exception from a task becomes a reason text through FailureReason and
// fails that file alone. A file with outputs still waiting for their names goes to the shared
// OutputRounds, whose callback reports it later; any other file is reported at once. Report's
// counters and lines are guarded by its mutex, and the workers must be joined and the rounds
// finished before the failures are counted.
constexpr const char* kProgramName = "vitrello-batch";
// Returns to the first column, then uses the ANSI sequence that erases to the end of the line.
constexpr const char* kClearLine = "\r\033[K";

// Standard error shared by the workers: failure lines, and the progress line kept last on a terminal.
class Report {
 public:
  Report(std::size_t total, Verbosity verbosity)
      : total_(total),
        progress_(verbosity != Verbosity::kQuiet && ::isatty(STDERR_FILENO) == 1),
        successes_(verbosity == Verbosity::kVerbose),
        quiet_(verbosity == Verbosity::kQuiet) {}

  // A file has ended: failed with the reason, or succeeded with its outcome.
  void Ended(const std::string& file, const std::optional<std::string>& failure, const FileOutcome& outcome) {
    std::lock_guard lock(mutex_);
    ++done_;
    if (failure) ++failed_;
    std::vector<std::string> lines;
    if (failure) lines.push_back(*failure);
    if (!failure && outcome.note && !quiet_) lines.push_back(*outcome.note);
    if (!failure && successes_) lines.push_back(outcome.done);
    // The progress line has no line break, so it is erased before other lines are printed and
    // drawn again below them.
    if (!lines.empty() && progress_) std::fputs(kClearLine, stderr);
    for (const std::string& line : lines) {
      std::fprintf(stderr, "%s: %s: %s\n", kProgramName, ShownName(file).c_str(), OneLine(line).c_str());
    }
    ShowProgress();
  }
  void Finish() {
    std::lock_guard lock(mutex_);
    if (progress_) std::fputs(kClearLine, stderr);
    std::fflush(stderr);
  }
  // Reads the count without the mutex, so call it only when no further Ended can run.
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
  bool successes_;
  bool quiet_;
};

}  // namespace

int ProcessorCount() { return CoresAvailable(); }

std::string FailureReason(const std::string& file) {
  try {
    // Rethrows the exception in flight so that the handlers below can sort it by type; with none
    // in flight this would end the program through std::terminate.
    throw;
  } catch (const Refusal& refusal) {
    return refusal.what();
  } catch (const PictureTooLarge& tooLarge) {
    return TooLargeToOpenText(tooLarge.Size());
  } catch (...) {
    RuntimeError error = CurrentError();
    if (error.Path() == file) return ErrorTextWithDetail(error.Number(), error.Detail());
    return error.Text();
  }
}

std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // Compared as unsigned, so bytes from 0x80 up, such as those of UTF-8 letters, pass unchanged
    // even where char is signed.
    if (byte >= 0x20 && byte != 0x7F) {
      line += c;
      continue;
    }
    switch (c) {
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      case '\t': line += "\\t"; break;
      default: line += "\\x" + Hex(byte, 2);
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
  // Quotes and backslashes are escaped before OneLine adds its own backslashes; the other way
  // round, the backslash of an added \n would be doubled.
  return OneLine(quoted + "\"");
}


namespace {

// The order the files are taken in: on several threads the largest files first (by their length, those
// that cannot be read last), so that a large file started late does not keep the others waiting; on
// one thread as given.
std::vector<std::size_t> StartingOrder(const std::vector<std::string>& files, std::size_t threads) {
  std::vector<std::size_t> order(files.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (threads <= 1) return order;
  std::vector<std::uintmax_t> lengths(files.size(), 0);
  for (std::size_t i = 0; i < files.size(); ++i) {
    struct stat info {};
    // A failed stat leaves the length 0, which sorts last; the stable sort keeps files of equal
    // length in the order given.
    if (::stat(files[i].c_str(), &info) == 0) lengths[i] = static_cast<std::uintmax_t>(info.st_size);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lengths[a] > lengths[b]; });
  return order;
}

}  // namespace

std::size_t RunFiles(const std::vector<std::string>& files, int jobs, const FileTask& task, Verbosity verbosity,
                     MemoryBudget* budget) {
  Report report(files.size(), verbosity);
  // A jobs value below 1 counts as 1, and an empty list gives 0 threads, which the division
  // further down guards against.
  std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), files.size());
  const std::vector<std::size_t> order = StartingOrder(files, threads);
  std::atomic<std::size_t> next{0};
  OutputRounds rounds;
  auto worker = [&] {
    for (std::size_t taken = next++; taken < files.size(); taken = next++) {
      const std::size_t index = order[taken];
      std::optional<std::string> failure;
      FileOutcome outcome;
      try {
        // Declared before the component, so it is destroyed after it: the reservation is held
        // until the component is gone, and is given back before the outputs are handed over.
        std::optional<MemoryBudget::Reservation> held;
        if (budget != nullptr) held.emplace(budget->Reserve(JobMemoryEstimate(files[index])));
        ImagingComponent component;
        outcome = task(component, index);
      } catch (...) {
        failure = FailureReason(files[index]);
      }
      if (!failure && !outcome.written.empty()) {
        std::vector<PendingWrite> written = std::move(outcome.written);
        // Holds references to report and files, so every round has to end before RunFiles returns;
        // the index and the texts are its own, since this loop pass is over by then.
        auto ended = [&report, &files, index, done = std::move(outcome.done), note = std::move(outcome.note)](
                         std::exception_ptr error) {
          std::optional<std::string> failure;
          try {
            if (error) std::rethrow_exception(error);
          } catch (...) {
            failure = FailureReason(files[index]);
          }
          report.Ended(files[index], failure, FileOutcome{done, note, {}});
        };
        rounds.Hand(std::move(written), ended);
        continue;
      }
      report.Ended(files[index], failure, outcome);
    }
  };
  // N jobs are N threads in all: each worker's reductions share out what the workers leave.
  SetReductionThreads(std::max(jobs, 1) / static_cast<int>(std::max<std::size_t>(threads, 1)));
  std::vector<std::thread> workers;
  try {
    for (std::size_t i = 1; i < threads; ++i) workers.emplace_back(worker);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones running share the files.
  }
  // The calling thread is a worker too, which is why the loop above starts at 1 and the batch runs
  // even if no thread could be started.
  worker();
  for (std::thread& thread : workers) thread.join();
  rounds.Finish();
  report.Finish();
  return report.FailedCount();
}

void ReportLine(const std::string& text) { std::fprintf(stderr, "%s: %s\n", kProgramName, OneLine(text).c_str()); }

}  // namespace vitrello::batch
