// SPDX-License-Identifier: GPL-3.0-or-later
// Vitrello: makes the background of an image transparent for web pages.
#include <sys/stat.h>

#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "app/application.h"
#include "app/end_signals.h"
#include "app/main_window.h"
#include "app/program_icon.h"
#include "app/qt_services.h"
#include "app/translations.h"
#include "generated/build_info.h"

namespace {

const char* const kUsageText =
#include "manual/vitrello.inc"
    ;

// --help and --version, when one of them is the whole command line and no file of that name exists;
// any other command line is a path to open. The exit status once the option is answered, none otherwise.
std::optional<int> AnswerOption(int argc, char* argv[]) {
  if (argc != 2) return std::nullopt;
  bool help = std::strcmp(argv[1], "--help") == 0;
  bool version = std::strcmp(argv[1], "--version") == 0;
  struct stat file {};
  if ((!help && !version) || ::lstat(argv[1], &file) == 0) return std::nullopt;
  if (help) {
    std::fputs(kUsageText, stdout);
  } else {
    std::printf("vitrello (Vitrello) %s\n%s", vitrello::kProgramVersion, vitrello::kVersionNotice);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (std::optional<int> answered = AnswerOption(argc, argv)) return *answered;
  vitrello::Application application(argc, argv);
  vitrello::EndSignals endSignals;
  QApplication::setApplicationName("vitrello");
  QApplication::setWindowIcon(vitrello::ProgramIcon());

  vitrello::ProcessInfo process;
  process.folder = QCoreApplication::applicationDirPath();
  process.exeName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  process.commandLine = QCoreApplication::arguments().mid(1).join(' ');
  process.cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);

  vitrello::QtMessageBoxes messages;
  vitrello::QtFileDialogs dialogs;
  vitrello::QtClipboard clipboard;
  vitrello::QtHelpViewer help;
  vitrello::QtDisplay display;
  vitrello::QtSettings settings;
  vitrello::Services services{&messages, &dialogs, &clipboard, &help, &display, &settings};

  std::unique_ptr<vitrello::GIFForm> form;
  try {
    form = std::make_unique<vitrello::GIFForm>(services, process);
  } catch (const std::exception&) {
    // Without a window there is nothing to go on with: say why and end.
    messages.Show(vitrello::ErrorMessage(vitrello::CurrentError()), vitrello::kOkOnly, "Vitrello");
    return 1;
  }
  vitrello::ReportEscapedErrorsIn(application, *form);
  form->show();
  // The first activation opens a file named on the command line; ask for it even without a window
  // manager that would activate a new window by itself.
  form->activateWindow();
  // A signal taken during the start ends the program before its event loop begins.
  int status = endSignals.Received() != 0 ? 0 : application.exec();
  form.reset();  // the window goes as on Exit, a working folder of its own with it
  endSignals.EndByTheSignal();
  return status;
}
