// Runs the files of a batch on worker threads, each file with its own imaging component, and reports
// each failure in one line and, on a terminal, the progress.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "imagefiles/imaging_component.h"

namespace vitrello::batch {

// The work on file `index`; a run-time error it raises fails that file alone, and a text it returns is a
// note on the file, which has not failed.
using FileTask = std::function<std::optional<std::string>(ImagingComponent& component, std::size_t index)>;

// The number of processors this process may run on.
int ProcessorCount();

// Runs task for every file on min(jobs, files) threads, taking the files in order. Each failure and each
// note is reported on standard error as "vitrello-batch: FILE: REASON" when it happens. Returns the
// number of files that failed.
std::size_t RunFiles(const std::vector<std::string>& files, int jobs, const FileTask& task);

// One line on standard error: "vitrello-batch: TEXT".
void ReportLine(const std::string& text);

}  // namespace vitrello::batch
