// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/help_window.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QUrl>

#include "app/program_icon.h"

namespace vitrello {

namespace {

constexpr QSize kPreferredSize(680, 600);
// Room for the window manager's title bar and borders, whose size is known only once a window has been
// shown with them.
constexpr QSize kFrameAllowance(16, 48);

}  // namespace

// WA_DeleteOnClose makes closing destroy the object, so it must live on the heap, and a pointer
// kept to it dangles once the user closes the window.
HelpWindow::HelpWindow(QWidget* parent) : QTextBrowser(parent) {
  setWindowTitle(tr("Vitrello Help"));
  setWindowIcon(ProgramIcon());
  setAttribute(Qt::WA_DeleteOnClose);
  setOpenExternalLinks(true);
  document()->setDocumentMargin(12);
  resize(kPreferredSize);
  for (QKeySequence keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
  }
}

void HelpWindow::PlaceOn(const QScreen& screen) {
  const QRect available = screen.availableGeometry();
  // Before the window is first shown both geometries are equal, the difference is 0 x 0 and the
  // allowance counts; later the larger of the two counts in each direction.
  const QSize frame = kFrameAllowance.expandedTo(frameGeometry().size() - geometry().size());
  // An available area of 1024 x 600 leaves 1008 x 552, so the window becomes 680 x 552, 164 pixels
  // from the left edge and 0 from the top.
  resize(kPreferredSize.boundedTo(available.size() - frame));
  const QSize outer = size() + frame;
  // A top-level window's position is that of its frame.
  move(available.x() + std::max(0, (available.width() - outer.width()) / 2),
       available.y() + std::max(0, (available.height() - outer.height()) / 2));
}

void HelpWindow::ShowSection(const QString& section) {
  if (section.isEmpty()) {
    verticalScrollBar()->setValue(0);
  } else {
    scrollToAnchor(section);
  }
}

void HelpWindow::ShowFile(const QString& helpFile) {
  QFile file(helpFile);
  if (!file.open(QIODevice::ReadOnly)) {
    setWindowTitle(tr("Vitrello Help - file not found"));
    // Both values go into one arg() call, so a "%2" within the path is not taken for a
    // placeholder.
    setPlainText(tr("The help file cannot be opened:\n\n%1\n\n%2\n\nReinstall Vitrello to restore it.")
                     .arg(helpFile, file.errorString()));
    return;
  }
  setWindowTitle(tr("Vitrello Help"));
  // Set before the HTML, whose relative image names are looked up in this folder.
  setSearchPaths({QFileInfo(helpFile).absolutePath()});
  setHtml(QString::fromUtf8(file.readAll()));
}

}  // namespace vitrello
