// The Help menu: the help file through the F1 key, TechInfo, and the technical support window.
#include <QApplication>
#include <QKeyEvent>

#include "app/main_window.h"

namespace vitrello {

void GIFForm::mnuOnlineHelpClick() {
  // The F1 key goes to the program's own window without waiting; its arrival opens the help file.
  QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
}

void GIFForm::mnuTechInfoClick() {
  MsgBox("Application: " + state.AppTitle + " " + state.AppDate, kInformation, "TechInfo");
}

void GIFForm::mnuTechSupportClick() {}

}  // namespace vitrello
