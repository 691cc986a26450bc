// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include <cstdio>

#include "app/main_window.h"
#include "app/translations.h"

namespace vitrello {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) { LoadTranslations(*this); }

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception&) {
    Report(CurrentError());
  } catch (...) {
    Report(RuntimeError(kErrInvalidCall, "an unknown exception"));
  }
  return true;
}

void Application::Report(const RuntimeError& error) {
  // An error raised while the last resort's own message box is up is written out, not shown again.
  if (!lastResort_ || reporting_) {
    std::fprintf(stderr, "vitrello: %s\n", error.Text().c_str());
    return;
  }
  reporting_ = true;
  try {
    lastResort_(error);
  } catch (...) {
    std::fprintf(stderr, "vitrello: %s\n", error.Text().c_str());
  }
  reporting_ = false;
}

void ReportEscapedErrorsIn(Application& application, GIFForm& form) {
  application.SetLastResort([&form](const RuntimeError& error) {
    form.MsgBox(ErrorMessage(error), kOkOnly);
  });
}

}  // namespace vitrello
