// SPDX-License-Identifier: GPL-3.0-or-later
// The Technical Support window: a small fixed-size window that tells how to get support, centred on the
// screen each time it is opened, with a Close button that Enter presses; Escape and Ctrl+W close it.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace vitrello {

class TwipsLayout;

class Support : public QDialog {
  Q_OBJECT

 public:
  // Loads the window: centres it on a screen of the given size (twips) and builds its text.
  Support(const TwipsLayout& twips, double screenWidthTwips, double screenHeightTwips, QWidget* parent = nullptr);

  void CloseButtonClick();

  QLabel* Label1 = nullptr;
  QPushButton* Closebutton = nullptr;

  // The five paragraphs, each separated from the next by an empty line.
  static QString SupportText();
};

}  // namespace vitrello
