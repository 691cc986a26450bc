// The program's help window: shows the HTML help file, or says plainly that it is missing.
#pragma once

#include <QTextBrowser>

namespace vitrello {

class HelpWindow : public QTextBrowser {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  // Shows the help file, or a message naming it when it cannot be read.
  void ShowFile(const QString& helpFile);
  const QString& ShownFile() const { return shownFile_; }

 private:
  QString shownFile_;
};

}  // namespace vitrello
