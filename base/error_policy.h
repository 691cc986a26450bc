// SPDX-License-Identifier: GPL-3.0-or-later
// The two ways a routine meets run-time errors, each a shape the code shows:
//
//   skip and go on   every statement wrapped in Skip; a failing one is skipped and its error recorded,
//                    the last one standing:
//                        err.Arm();
//                        err.Skip([&] { Line1->SetX2(width); });
//
//   end block        the steps run inside RunToEndBlock; the first error ends them and is recorded,
//                    and the routine's end block follows:
//                        err.Arm();
//                        Outcome outcome = RunToEndBlock(err, [&] {
//                          if (nothingToDo) return StepsEnd::kEndRoutine;  // leaves the routine
//                          ...
//                          return StepsEnd::kRanThrough;
//                        });
//                        if (outcome == Outcome::kEnded) return;
//                        ... end block ...
#pragma once

#include <optional>
#include <utility>

#include "base/runtime_error.h"

namespace vitrello {

// The recorded error of one routine.
class ErrorRecord {
 public:
  // Arms a policy, whichever the code that follows shows: clears the recorded error.
  void Arm() { error_.reset(); }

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

// How a routine's steps end when no error ends them: after their last step, or at a step that leaves
// the routine at once (its end block then does not run either).
enum class StepsEnd { kRanThrough, kEndRoutine };

// How the steps went, as the routine sees it after RunToEndBlock.
enum class Outcome {
  kDone,    // every step ran; the end block follows
  kEnded,   // a step left the routine; nothing more runs
  kFailed,  // a run-time error ended the steps and is recorded; the end block follows
};

// Runs a routine's steps under the "end block" policy.
template <class Steps>
Outcome RunToEndBlock(ErrorRecord& record, Steps&& steps) {
  try {
    return std::forward<Steps>(steps)() == StepsEnd::kEndRoutine ? Outcome::kEnded : Outcome::kDone;
  } catch (...) {
    record.Record(CurrentError());
    return Outcome::kFailed;
  }
}

}  // namespace vitrello
