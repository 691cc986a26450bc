// SPDX-License-Identifier: GPL-3.0-or-later
// What the window keeps between runs, in its settings: the last files opened (File > Recent), the folder
// of the last file opened or saved (where the Open dialog starts and a pasted picture's name is
// proposed), and the window's size. A first start finds none of them and keeps the start-up layout.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "app/main_window.h"

namespace vitrello {

namespace {

constexpr int kRecentFiles = 8;
const QString kRecentFilesKey = "recentFiles";
const QString kLastFolderKey = "lastFolder";
const QString kWindowSizeKey = "windowSize";

}  // namespace

QStringList GIFForm::RecentFiles() const {
  QStringList files = services_.settings->Value(kRecentFilesKey).toStringList();
  files.removeAll(QString());
  return files.mid(0, kRecentFiles);
}

QString GIFForm::LastFolder() const {
  const QString folder = services_.settings->Value(kLastFolderKey).toString();
  return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

void GIFForm::RememberOpened(const QString& path) {
  const QString file = QFileInfo(path).absoluteFilePath();
  QStringList files = RecentFiles();
  files.removeAll(file);
  files.prepend(file);
  services_.settings->SetValue(kRecentFilesKey, files.mid(0, kRecentFiles));
  RememberFolderOf(file);
  FillRecentMenu();
}

void GIFForm::RememberFolderOf(const QString& path) {
  services_.settings->SetValue(kLastFolderKey, QFileInfo(path).absolutePath());
}

void GIFForm::ForgetRecent(const QString& path) {
  QStringList files = RecentFiles();
  files.removeAll(path);
  services_.settings->SetValue(kRecentFilesKey, files);
  FillRecentMenu();
}

// One item for each recent file, numbered as its access key; a file that is gone leaves the list when
// its open fails. The list is read again each time the menu opens, so that it shows what another window
// of the program added.
void GIFForm::FillRecentMenu() {
  mnuRecent->clear();
  const QStringList files = RecentFiles();
  for (int i = 0; i < files.size(); ++i) {
    const QString file = files[i];
    QAction* item = mnuRecent->addAction(QString("&%1 %2").arg(i + 1).arg(QString(file).replace('&', "&&")));
    connect(item, &QAction::triggered, this, [this, file] {
      if (!MenuEnabled(mnuFile)) return;
      OpenFile(file);
      if (!QFileInfo::exists(file)) ForgetRecent(file);
    });
  }
  SetMenuEnabled(mnuRecent, !files.isEmpty());
}

void GIFForm::RememberWindowSize() {
  const bool full = isMaximized() || isFullScreen() || isMinimized();
  services_.settings->SetValue(kWindowSizeKey, full ? normalGeometry().size() : size());
}

QSize GIFForm::RememberedWindowSize() const {
  const QSize size = services_.settings->Value(kWindowSizeKey).toSize();
  return size.isValid() && !size.isEmpty() ? size : QSize();
}

}  // namespace vitrello
