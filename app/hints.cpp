// SPDX-License-Identifier: GPL-3.0-or-later
// The hint line: what the control under the mouse is for; and the detail panel's two commands.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/main_window.h"
#include "base/error_policy.h"

namespace vitrello {

// The first branch that matches decides. A control that matches none leaves the line as it was, so
// a hint stays until a move elsewhere replaces or clears it.
void GIFForm::MouseMoved(QObject* watched, QPointF globalPosition) {
  // A move that a control passes on to its parent belongs to the control under the mouse alone.
  QWidget* under = client_->childAt(client_->mapFromGlobal(globalPosition).toPoint());
  // childAt gives null over bare client area, where client_ itself is meant. When Label1 passes a
  // move on to Frame1, the second call arrives with Frame1 watched but Label1 under the mouse, and
  // ends here.
  if (watched != (under ? under : client_)) return;
  ErrorRecord err;
  err.Arm();
  if (watched == client_ || watched == Line1) {
    Comments->setText(QString());
    Yellowbox->hide();
  } else if (watched == Instructions) {
    Yellowbox->hide();
  } else if (watched == Picture1) {
    Comments->setText(tr("Click on the background that you want to render transparent."));
  } else if (watched == Frame1 || watched == Label1) {
    // Clears the hint of a control inside the frame once the mouse moves off it onto the frame
    // itself.
    Comments->setText(QString());
  } else if (watched == Backgroundbox) {
    err.Skip([&] {
      if (!Backgroundbox->text().isEmpty()) Comments->setText(tr("Color index (palette) of selected background "));
    });
  } else if (watched == Colorsample[0]) {
    err.Skip([&] { Comments->setText(tr("Selected background")); });
  } else if (watched == Colorsample[1]) {
    err.Skip([&] { Comments->setText(tr("Convert the background to this color.")); });
  } else if (watched == Backgroundbutton[0]) {
    // Backgroundbutton[1] has no branch of its own: FormLoad lays Colorsample[1] over it, inset by
    // 60 twips at the left and top.
    err.Skip([&] { Comments->setText(tr("Convert the background color to white.")); });
  } else if (watched == Backgroundbutton[2]) {
    err.Skip([&] { Comments->setText(tr("Convert the background color to light grey.")); });
  } else if (watched == Backgroundbutton[3]) {
    err.Skip([&] { Comments->setText(tr("Convert the background color to black.")); });
  } else if (std::find(RGB1.begin(), RGB1.end(), watched) != RGB1.end() ||
             std::find(RGB2.begin(), RGB2.end(), watched) != RGB2.end()) {
    Comments->setText(tr("RGB codes (Red, Green, Blue)"));
  } else {
    // Only 1 to 3 are on show; the array's other entries just store pictures.
    for (int i : {1, 2, 3}) {
      if (watched == Thebutton[i]) ThebuttonMouseMove(i);
    }
  }
}

void GIFForm::mnuDetailClick() {
  // The panel is hidden and shown, never rebuilt, and raise() puts it above siblings that overlap
  // it.
  Frame2->show();
  Frame2->raise();
}

void GIFForm::Command1Click() { Frame2->hide(); }

}  // namespace vitrello
