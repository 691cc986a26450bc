#include "app/help_window.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "app/program_icon.h"

namespace vitrello {

HelpWindow::HelpWindow(QWidget* parent) : QTextBrowser(parent) {
  setWindowTitle("Vitrello Help");
  setWindowIcon(ProgramIcon());
  setAttribute(Qt::WA_DeleteOnClose);
  setOpenExternalLinks(true);
  document()->setDocumentMargin(12);
  resize(680, 600);
}

void HelpWindow::ShowFile(const QString& helpFile) {
  shownFile_ = helpFile;
  QFile file(helpFile);
  if (!file.open(QIODevice::ReadOnly)) {
    setWindowTitle("Vitrello Help - file not found");
    setPlainText("The help file cannot be opened:\n\n" + helpFile + "\n\n" + file.errorString() +
                 "\n\nReinstall Vitrello to restore it.");
    return;
  }
  setWindowTitle("Vitrello Help");
  setSearchPaths({QFileInfo(helpFile).absolutePath()});
  setHtml(QString::fromUtf8(file.readAll()));
}

}  // namespace vitrello
