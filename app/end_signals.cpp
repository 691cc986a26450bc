// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

#include "base/end_by_signal.h"

namespace vitrello {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe from the handler to the event loop: its read end, its write end.
int pipeEnds[2] = {-1, -1};

// Async-signal-safe: one write of the signal's number, errno kept.
extern "C" void WriteSignalNumber(int signal) {
  const int saved = errno;
  const auto number = static_cast<unsigned char>(signal);
  [[maybe_unused]] ssize_t written = ::write(pipeEnds[1], &number, 1);
  errno = saved;
}

}  // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
  // Without the pipe, the signals end the program as they always have.
  if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::Read);
  for (int signal : kSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = WriteSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;  // the next one acts as it would have
    ::sigaction(signal, &action, nullptr);
  }
}

EndSignals::~EndSignals() {
  if (notifier_ == nullptr) return;
  for (int signal : kSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == WriteSignalNumber) {
      ::signal(signal, SIG_DFL);
    }
  }
  delete notifier_;
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

void EndSignals::Read() {
  unsigned char number = 0;
  while (::read(pipeEnds[0], &number, 1) == 1) {
    if (received_ == 0) received_ = number;
  }
  // Every event loop ends, a dialog's too, and so does the main one.
  if (received_ != 0) QCoreApplication::exit(128 + received_);
}

void EndSignals::EndByTheSignal() const {
  if (received_ != 0) EndBySignal(received_);
}

}  // namespace vitrello
