// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a process that took a signal to tidy up first: it ends by that signal after all.
#pragma once

namespace vitrello {

// Ends the process by `signal`'s default action, as if the signal had never been taken, so that the
// parent sees the process ended by it: the action restored, the signal unblocked in this thread, raised.
[[noreturn]] void EndBySignal(int signal);

}  // namespace vitrello
