// SPDX-License-Identifier: GPL-3.0-or-later
// The program's QApplication: it speaks the system locale's language (LoadTranslations), and every event
// is delivered inside one last-resort handler, so that an exception that escapes a handler is shown to
// the user instead of ending the program.
#pragma once

#include <QApplication>
#include <functional>

#include "base/runtime_error.h"

namespace vitrello {

class GIFForm;

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);

  // What to do with an error that escaped an event's handler; without one, it is written to standard
  // error. The event then counts as handled and the event loop goes on.
  void SetLastResort(std::function<void(const RuntimeError&)> lastResort) { lastResort_ = std::move(lastResort); }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void Report(const RuntimeError& error);

  std::function<void(const RuntimeError&)> lastResort_;
  bool reporting_ = false;
};

// The last resort of the main window: the error's text in a message box with an OK button.
void ReportEscapedErrorsIn(Application& application, GIFForm& form);

}  // namespace vitrello
