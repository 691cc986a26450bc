// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/end_by_signal.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>

namespace vitrello {

void EndBySignal(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);  // not reached: the signal's default action ends the process
}

}  // namespace vitrello
