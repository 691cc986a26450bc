// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's icon into an icon theme folder, for installing it with the desktop entry:
// FOLDER/NxN/apps/vitrello.png for each size and FOLDER/scalable/apps/vitrello.svg.
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include "app/program_icon.h"

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc != 2) return 2;
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (int size : vitrello::kProgramIconSizes) {
    QString apps = folder + QString("/%1x%1/apps").arg(size);
    if (!QDir().mkpath(apps) || !vitrello::ProgramIconImage(size).save(apps + "/vitrello.png", "PNG")) return 1;
  }
  QString scalable = folder + "/scalable/apps";
  QFile svg(scalable + "/vitrello.svg");
  if (!QDir().mkpath(scalable) || !svg.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  QByteArray document = vitrello::ProgramIconSvg();
  return svg.write(document) == document.size() && svg.flush() ? 0 : 1;
}
