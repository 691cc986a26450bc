// SPDX-License-Identifier: GPL-3.0-or-later
// The program's help window: shows the HTML help file, or says plainly that it is missing. Escape and
// Ctrl+W close it.
#pragma once

#include <QTextBrowser>

class QScreen;

namespace vitrello {

class HelpWindow : public QTextBrowser {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  // Shows the help file, or a message naming it when it cannot be read.
  void ShowFile(const QString& helpFile);
  // Scrolls the shown file to the section that the anchor name marks; to its start for an empty name.
  void ShowSection(const QString& section);

  // Sizes the window to its preferred size, shrunk to what the screen's available area holds with room
  // for the window's frame, and centres it there, so that the whole window opens on that screen.
  void PlaceOn(const QScreen& screen);
};

}  // namespace vitrello
