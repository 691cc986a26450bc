// SPDX-License-Identifier: GPL-3.0-or-later
// vitrello-batch: the window's open, background pick and save for many files from a script.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>

#include "base/byte_file.h"
#include "base/runtime_error.h"
#include "cli/batch_job.h"
#include "cli/batch_options.h"
#include "cli/batch_runner.h"
#include "cli/interrupt_cleanup.h"
#include "cli/large_blocks.h"
#include "cli/output_files.h"
#include "cli/standard_streams.h"
#include "generated/build_info.h"

namespace vitrello::batch {
namespace {

constexpr int kExitAllDone = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitUsage = 2;

constexpr int kMmapThreshold = 1 << 20;
// The most memory kept for the next files' large blocks: an eighth of the budget, and no more than a
// few pictures of 12 megapixels take.
constexpr std::uint64_t kMostKeptBytes = std::uint64_t{512} << 20;

int ExitFor(std::size_t failures) { return failures == 0 ? kExitAllDone : kExitSomeFailed; }

int PrintInfo(const BatchOptions& options) {
  const std::string& file = options.files.front();
  try {
    ImagingComponent component;
    StandardStreams streams;
    OpenedPicture opened = streams.OnInput(file, [&](const std::string& path) { return OpenPicture(component, path); });
    BackgroundPick pick = PressAt(opened, options.at);
    std::printf("%s at %lld,%lld\n%s", ShownName(file).c_str(), static_cast<long long>(options.at.x),
                static_cast<long long>(options.at.y), DetailPanelText(pick).c_str());
    return kExitAllDone;
  } catch (...) {
    ReportLine(ShownName(file) + ": " + FailureReason(file));
    return kExitSomeFailed;
  }
}

int CancelAll(const BatchOptions& options) {
  auto cancel = [&](ImagingComponent&, std::size_t i) {
    return FileOutcome{"transparency off", CancelTransparency(options.files[i]), {}};
  };
  return ExitFor(RunFiles(options.files, options.jobs, cancel, options.verbosity));
}

// The folder for --out-dir, made with every folder above it that does not exist. False, with the
// reason reported, when it cannot be had.
bool HaveOutputFolder(const std::string& folder) {
  std::string made;
  std::size_t at = 0;
  while (at != std::string::npos) {
    at = folder.find('/', at + 1);
    made = folder.substr(0, at);
    if (::mkdir(made.c_str(), 0777) == 0) continue;
    int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(made.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    if (error == EEXIST) {
      ReportLine("--out-dir: " + ShownName(made) + " exists and is not a folder");
      return false;
    }
    try {
      RaiseFileError(error, made);
    } catch (const RuntimeError& failure) {
      ReportLine("--out-dir: " + failure.Text());
    }
    return false;
  }
  return true;
}

// A converted file as the report shows it: its output, with what the command chose itself, and the
// written file that waits for its round (none for standard output).
FileOutcome Converted(const std::string& output, const ConvertOutcome& converted,
                      std::vector<PendingWrite> written = {}) {
  return FileOutcome{converted.chosen ? output + " (" + *converted.chosen + ")" : output, converted.note,
                     std::move(written)};
}

// For each file, the earlier file with the same output, or none.
std::vector<std::optional<std::size_t>> SharedOutputs(const std::vector<std::string>& outputs) {
  std::map<std::filesystem::path, std::size_t> first;
  std::vector<std::optional<std::size_t>> shared(outputs.size());
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    std::error_code ignored;
    std::filesystem::path key = std::filesystem::weakly_canonical(outputs[i], ignored);
    if (key.empty()) key = std::filesystem::absolute(outputs[i], ignored).lexically_normal();
    auto [at, inserted] = first.emplace(key, i);
    if (!inserted) shared[i] = at->second;
  }
  return shared;
}

// The budget of the jobs' memory. Buffers of a picture's size that malloc gives go back to the system
// when freed, so that what a finished job held is free for the next one, as the budget counts on; glibc
// would keep smaller ones of up to 32 MiB. The engine's own large blocks are kept for the next files
// within a small part of the budget, which its estimates leave room for; but only when some job has a
// next file: with a file a job, what a file freed would stay mapped to the end and only add to the peak.
MemoryBudget JobsMemory(bool aJobHasNextFiles) {
  ::mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  const std::uint64_t bytes = MemoryBudget::ForThisMachine();
  if (aJobHasNextFiles) KeepLargeBlocks(std::min(bytes / 8, kMostKeptBytes));
  return MemoryBudget(bytes);
}

int ConvertAll(const BatchOptions& options) {
  if (!options.outDir.empty() && !HaveOutputFolder(options.outDir)) return kExitSomeFailed;
  const std::string extension = options.WritesWebp() ? ".webp" : options.WritesPng() ? ".png" : ".gif";
  std::vector<std::string> outputs;
  for (const std::string& file : options.files) {
    outputs.push_back(options.outDir.empty() ? options.output : OutputInFolder(options.outDir, file, extension));
  }
  const std::vector<std::optional<std::size_t>> shared = SharedOutputs(outputs);
  const InputFiles inputs(options.files);
  const ConvertChoices choices{options.at, options.flatten, options.similar, options.transparent,
                               options.smoothEdges ? PngEdges::kSmooth : PngEdges::kOneIndex,
                               options.automaticFuzz, options.borderBackground, options.firstFrameOnly};
  StandardStreams streams;

  auto convert = [&](ImagingComponent& component, std::size_t i) {
    const std::string& output = outputs[i];
    if (output == kStandardStream) {
      std::string written = streams.OutputFile(extension);
      ConvertOutcome converted = streams.OnInput(options.files[i], [&](const std::string& input) {
        return ConvertToTransparentImage(component, input, choices, written, ExistingTarget::kReplace);
      });
      streams.WriteStandardOutput(written);
      return Converted("standard output", converted);
    }
    if (shared[i]) {
      throw Refusal("its output " + output + " is also the output of " + options.files[*shared[i]]);
    }
    if (inputs.Contains(output)) {
      throw Refusal("its output " + output + " is an input file, which is never replaced");
    }
    struct stat existing {};
    if (::stat(output.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) RaiseFileError(EISDIR, output);
    if (!options.force && ::lstat(output.c_str(), &existing) == 0) throw ExistingOutputRefusal(output);
    try {
      // The output waits, whole, for its round to make it durable and give it its name.
      DeferredWrites deferred;
      ConvertOutcome converted = streams.OnInput(options.files[i], [&](const std::string& input) {
        return ConvertToTransparentImage(component, input, choices, output,
                                         options.force ? ExistingTarget::kReplace : ExistingTarget::kKeep);
      });
      return Converted(output, converted, deferred.Take());
    } catch (const RuntimeError& failure) {
      // An output that appeared while its input was converted.
      if (failure.Number() == kErrFileExists) throw ExistingOutputRefusal(output);
      throw;
    }
  };
  MemoryBudget budget = JobsMemory(options.files.size() > static_cast<std::size_t>(options.jobs));
  return ExitFor(RunFiles(options.files, options.jobs, convert, options.verbosity, &budget));
}

}  // namespace
}  // namespace vitrello::batch

int main(int argc, char* argv[]) {
  using namespace vitrello::batch;
  BatchOptions options;
  try {
    options = ParseArguments(argc, argv);
  } catch (const UsageError& error) {
    ReportLine(error.what());
    std::fputs("Try 'vitrello-batch --help' for more information.\n", stderr);
    return kExitUsage;
  }
  if (options.mode == Mode::kConvert && options.output == kStandardStream && ::isatty(STDOUT_FILENO) == 1) {
    ReportLine("-o -: standard output is a terminal; send it to a file or a pipe");
    return kExitUsage;
  }
  if (options.jobs == 0) options.jobs = ProcessorCount();
  if (options.mode != Mode::kHelp && options.mode != Mode::kVersion) {
    RemoveListedPathsOnInterrupt();
    RemoveTemporaryFilesOnInterrupt();
    std::signal(SIGPIPE, SIG_IGN);  // a closed standard output is reported as the file's failure
  }
  switch (options.mode) {
    case Mode::kHelp: std::fputs(HelpText().c_str(), stdout); return kExitAllDone;
    case Mode::kVersion:
      std::printf("vitrello-batch (Vitrello) %s\n%s", vitrello::kProgramVersion, vitrello::kVersionNotice);
      return kExitAllDone;
    case Mode::kInfo: return PrintInfo(options);
    case Mode::kCancelTransparency: return CancelAll(options);
    case Mode::kConvert: break;
  }
  return ConvertAll(options);
}
