// The two ways a routine meets run-time errors: skip the failing statement and go on ("resume next"),
// or end the steps at once and run the routine's end block.
#pragma once

#include <optional>
#include <utility>

#include "base/runtime_error.h"

namespace vitrello {

// The recorded error of one routine. Arming a policy clears it.
//
//   ErrorRecord err;
//   err.ResumeNext();                         // policy: skip and go on
//   err.Skip([&] { Line1->SetX2(width); });   // one statement
//   if (err.Recorded()) ...
class ErrorRecord {
 public:
  // Arms "skip and go on": clears the recorded error.
  void ResumeNext() { error_.reset(); }
  // Arms "end block": clears the recorded error; the steps then run inside RunToEndBlock.
  void GoToEndBlock() { error_.reset(); }

  // Runs one statement; a run-time error it raises is recorded (the last one stands) and swallowed.
  template <class Statement>
  void Skip(Statement&& statement) {
    try {
      std::forward<Statement>(statement)();
    } catch (...) {
      error_ = CurrentError();
    }
  }

  void Record(RuntimeError error) { error_ = std::move(error); }
  bool Recorded() const { return error_.has_value(); }
  // The recorded error's number, 0 when none.
  int Number() const { return error_ ? error_->Number() : 0; }
  const std::optional<RuntimeError>& Error() const { return error_; }

 private:
  std::optional<RuntimeError> error_;
};

// Runs a routine's steps; the first run-time error ends them and is returned for the end block.
template <class Steps>
std::optional<RuntimeError> RunToEndBlock(Steps&& steps) {
  try {
    std::forward<Steps>(steps)();
    return std::nullopt;
  } catch (...) {
    return CurrentError();
  }
}

// Runs the steps under the record's "end block" policy: a run-time error ends them and is recorded.
template <class Steps>
void RunToEndBlock(ErrorRecord& record, Steps&& steps) {
  if (auto error = RunToEndBlock(std::forward<Steps>(steps))) record.Record(std::move(*error));
}

}  // namespace vitrello
