// SPDX-License-Identifier: GPL-3.0-or-later
// How many threads one colour reduction uses and how they wait. The program decides both, whatever
// the environment says: libimagequant runs on the reducing thread alone, the remapping on the count its
// front end sets here; and every program on the engine edits its own environment as it starts, before
// the OpenMP runtime reads it, so that the runtime's threads sleep when idle instead of spinning and are
// bound to no core.
#pragma once

#include <cstddef>
#include <functional>

namespace vitrello {

// The processors this process may run on.
int CoresAvailable();

// The threads each reduction started from now on remaps on (at least 1); until set, CoresAvailable(),
// as the window's one reduction at a time wants. The batch command sets the cores it leaves to each of
// its workers. Safe to call from any thread.
void SetReductionThreads(int count);
int ReductionThreads();

// Runs part(k) for each k from 0 to parts - 1, part 0 on the calling thread and each other on a thread of
// its own, and returns once all have ended; what a part throws is thrown again then (the first part's
// that threw). Throws std::system_error when a thread cannot be started, after the started ones end.
void OnThreads(std::size_t parts, const std::function<void(std::size_t)>& part);

// libimagequant's palette search then runs on the calling thread alone (its OpenMP regions get one
// thread, so that no runtime thread is ever started): its palette depends on how many threads share
// its sums, and the window's and the batch's must be alike. Nothing without the OpenMP runtime.
void UseOneQuantizerThreadHere();

}  // namespace vitrello
