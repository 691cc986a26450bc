// SPDX-License-Identifier: GPL-3.0-or-later
// The Help menu: the help file through the F1 key, TechInfo, and the technical support window.
#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

#include "app/main_window.h"

namespace vitrello {

void GIFForm::mnuOnlineHelpClick() {
  // The F1 key goes to the program's own window without waiting; its arrival opens the help file.
  QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
}

void GIFForm::mnuTechInfoClick() {
  MsgBox(tr("Application: %1 %2").arg(state.AppTitle, state.AppDate), kInformation, tr("TechInfo"));
}

void GIFForm::mnuTechSupportClick() {
  if (!support_) {
    support_ = new Support(twips_, services_.display->ScreenWidthTwips(), services_.display->ScreenHeightTwips());
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), support_);
    connect(f1, &QShortcut::activated, this, &GIFForm::HelpKey);
  }
  support_->show();
  support_->raise();
  support_->activateWindow();
}

void GIFForm::HelpKey() { services_.help->Open(state.HelpFile); }

void GIFForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    HelpKey();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

}  // namespace vitrello
