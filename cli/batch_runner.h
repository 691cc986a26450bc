// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the files of a batch on worker threads, each file with its own imaging component, and reports
// each failure in one line and, on a terminal, the progress.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"
#include "cli/memory_budget.h"
#include "imagefiles/imaging_component.h"

namespace vitrello::batch {

// A file the batch command itself turns down (a pixel outside the picture, an output that is also an
// input): the reason is a plain sentence, reported as it stands.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The reason `file` failed, for the exception in flight: a Refusal's sentence; for a picture too large to
// open, the sentence that says so; else the run-time error's text, without the file where the error
// concerns `file` itself (the report line names it already). Call only inside a catch block.
std::string FailureReason(const std::string& file);

// The text as one line: control characters (a line break in a file name) written as C escapes.
std::string OneLine(std::string_view text);
// A file name as a report line shows it: as it is, or in double quotes with C escapes when it holds a
// control character.
std::string ShownName(std::string_view file);

// What the report on standard error shows besides failures: quiet, no progress line and no notes;
// normal, a progress line while standard error is a terminal, and notes; verbose, that and a line for
// each file that succeeds.
enum class Verbosity { kQuiet, kNormal, kVerbose };

// What a file's work says when it succeeds: what a verbose report shows of it, and a note that every
// report but a quiet one shows (a file left as it was, and why); and the outputs it wrote that wait for
// their names (DeferredWrites), the file succeeding only once they have them.
struct FileOutcome {
  std::string done;
  std::optional<std::string> note;
  std::vector<PendingWrite> written;
};

// The work on file `index`; a run-time error or a Refusal it raises fails that file alone.
using FileTask = std::function<FileOutcome(ImagingComponent& component, std::size_t index)>;

// The number of processors this process may run on.
int ProcessorCount();

// Runs task for every file on min(jobs, files) threads, taking the files in order on one thread and the
// largest first on several. The outputs the tasks leave waiting take their names in rounds
// (OutputRounds), and a file with such outputs ends when its round does. Each failure, and each note
// unless kQuiet, is reported on standard error as "vitrello-batch: FILE: REASON" when the file ends, the
// reason not naming FILE again; with kVerbose each success as "vitrello-batch: FILE: WHAT". With a
// budget, each file's task first reserves what opening the file may take (JobMemoryEstimate), so that
// the jobs together stay within it. Returns the number of files that failed.
std::size_t RunFiles(const std::vector<std::string>& files, int jobs, const FileTask& task,
                     Verbosity verbosity = Verbosity::kNormal, MemoryBudget* budget = nullptr);

// One line on standard error: "vitrello-batch: TEXT", control characters escaped.
void ReportLine(const std::string& text);

}  // namespace vitrello::batch
