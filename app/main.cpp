// Vitrello: makes the background of an image transparent for web pages.
#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/main_window.h"
#include "app/qt_services.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("vitrello");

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
  vitrello::Services services{&messages, &dialogs, &clipboard, &help, &display};

  vitrello::GIFForm form(services, process);
  form.show();
  // The first activation opens a file named on the command line; ask for it even without a window
  // manager that would activate a new window by itself.
  form.activateWindow();
  return application.exec();
}
