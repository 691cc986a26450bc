// Runs the files of a batch on worker threads, each file with its own imaging component, and reports
// each failure in one line and, on a terminal, the progress.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "imagefiles/imaging_component.h"

namespace vitrello::batch {

// What the report on standard error shows besides failures: quiet, no progress line; normal, a progress
// line while standard error is a terminal; verbose, that and a line for each file that succeeds.
enum class Verbosity { kQuiet, kNormal, kVerbose };

// The work on file `index`; a run-time error it raises fails that file alone. Returns what a verbose
// report says of the file when it succeeds.
using FileTask = std::function<std::string(ImagingComponent& component, std::size_t index)>;

// The number of processors this process may run on.
int ProcessorCount();

// Runs task for every file on min(jobs, files) threads, taking the files in order. Each failure is
// reported on standard error as "vitrello-batch: FILE: REASON" when it happens, and with kVerbose each
// success as "vitrello-batch: FILE: WHAT". Returns the number of files that failed.
std::size_t RunFiles(const std::vector<std::string>& files, int jobs, const FileTask& task,
                     Verbosity verbosity = Verbosity::kNormal);

// One line on standard error: "vitrello-batch: TEXT".
void ReportLine(const std::string& text);

}  // namespace vitrello::batch
