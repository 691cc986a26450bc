// Writes the program's icon as a PNG file, for installing it with the desktop entry.
#include <QGuiApplication>

#include "app/toolbar_pictures.h"

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc != 2) return 2;
  return vitrello::ProgramIcon().save(argv[1], "PNG") ? 0 : 1;
}
