// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that end the program from outside, taken as a request to quit: SIGTERM (as a logout or
// `kill` sends it), SIGHUP (a terminal that closes) and SIGINT (Ctrl+C). The handler only writes the
// signal's number into a pipe; the event loop reads it and ends, so that the window goes as on Exit (a
// window's own working folder with it), and the process then ends by the same signal.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace vitrello {

class EndSignals : public QObject {
 public:
  // Takes the three signals; one ignored at start (as under nohup) stays ignored. A second signal of the
  // same kind, while the first is still on its way, ends the process at once, as it would have before.
  // Only one may exist at a time.
  explicit EndSignals(QObject* parent = nullptr);
  ~EndSignals() override;
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // The signal that asked the program to end, 0 while none has.
  int Received() const { return received_; }

  // Ends the process by the received signal's default action, as if it had not been taken; call once
  // the window is gone. Does nothing when no signal was received.
  void EndByTheSignal() const;

 private:
  void Read();

  QSocketNotifier* notifier_ = nullptr;
  int received_ = 0;
};

}  // namespace vitrello
