// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input and standard output as files for the engine, which reads and writes paths: a private
// folder in the temporary folder holds standard input's copy and the GIF for standard output, and goes
// with them when the command ends or an interrupt ends it.
#pragma once

#include <mutex>
#include <string>

#include "base/runtime_error.h"
#include "cli/batch_options.h"

namespace vitrello::batch {

class StandardStreams {
 public:
  StandardStreams() = default;
  ~StandardStreams();
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;

  // Copies all of standard input into the folder and returns the copy's path, which ends in ".gif" when
  // the copy starts as a GIF does, so that it is opened as a GIF file is. Raises the file error of
  // standard input or of the copy.
  std::string ReadStandardInput();

  // Runs open on the path the engine opens for FILE: FILE itself, or for "-" standard input's copy. An
  // error about the copy names "-" as its file, as an error about a file given by name names that one.
  template <class Open>
  auto OnInput(const std::string& file, Open&& open) -> decltype(open(file)) {
    if (file != kStandardStream) return open(file);
    const std::string copy = ReadStandardInput();
    try {
      return open(copy);
    } catch (RuntimeError& error) {
      if (error.Path() == copy) error.SetPath(file);
      throw;
    }
  }

  // The path to write standard output's file to; it ends in `extension` (".gif" or ".png").
  std::string OutputFile(const std::string& extension = ".gif");

  // Writes the file at path to standard output. Raises the file error of standard output.
  void WriteStandardOutput(const std::string& path);

 private:
  // The folder, made at the first call. Raises the file error of the temporary folder.
  std::string File(const std::string& name);

  std::mutex mutex_;
  std::string folder_;
  std::string input_;
  std::string output_;
};

}  // namespace vitrello::batch
