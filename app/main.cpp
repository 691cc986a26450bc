// Vitrello: makes the background of an image transparent for web pages.
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>

#include "app/application.h"
#include "app/main_window.h"
#include "app/qt_services.h"

int main(int argc, char* argv[]) {
  vitrello::Application application(argc, argv);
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

  std::unique_ptr<vitrello::GIFForm> form;
  try {
    form = std::make_unique<vitrello::GIFForm>(services, process);
  } catch (const std::exception&) {
    // Without a window there is nothing to go on with: say why and end.
    messages.Show(QString::fromStdString(vitrello::CurrentError().Text()), vitrello::kOkOnly, "Vitrello");
    return 1;
  }
  vitrello::ReportEscapedErrorsIn(application, *form);
  form->show();
  // The first activation opens a file named on the command line; ask for it even without a window
  // manager that would activate a new window by itself.
  form->activateWindow();
  return application.exec();
}
