// SPDX-License-Identifier: GPL-3.0-or-later
// The toolbar: three picture buttons (open, save, help) that look pressed while pressed, drawn for the
// display's scale, and the yellow tooltip that names the command under the mouse.
#include <QAction>
#include <QFontMetrics>
#include <QLabel>

#include "app/main_window.h"
#include "app/toolbar_pictures.h"
#include "app/window_fonts.h"
#include "base/conversions.h"
#include "base/error_policy.h"

namespace vitrello {

namespace {

constexpr int kNormalPicture = 20;   // image i shows image i + 20 when normal
constexpr int kPressedPicture = 40;  // and image i + 40 when pressed
constexpr double kTooltipMargin = 72;  // twips added to the text's width

QString TooltipText(int index) {
  switch (index) {
    case 1: return GIFForm::tr("Open Image File");
    case 2: return GIFForm::tr("Save File");
    default: return GIFForm::tr("Help");
  }
}

}  // namespace

// The stores 21-23 and 41-43 take their pictures drawn for the window's display scale, and each image
// shows again the one of its look (normal, or pressed while pressed).
void GIFForm::DrawToolbarPictures() {
  const qreal scale = devicePixelRatioF();
  for (int i : {1, 2, 3}) {
    const bool pressed = !Thebutton[i]->pixmap().isNull() &&
                         Thebutton[i]->pixmap().cacheKey() == Thebutton[i + kPressedPicture]->pixmap().cacheKey();
    Thebutton[i + kNormalPicture]->setPixmap(QPixmap::fromImage(ToolbarPicture(i + kNormalPicture, scale)));
    Thebutton[i + kPressedPicture]->setPixmap(QPixmap::fromImage(ToolbarPicture(i + kPressedPicture, scale)));
    Thebutton[i]->setPixmap(Thebutton[i + (pressed ? kPressedPicture : kNormalPicture)]->pixmap());
  }
}

void GIFForm::ThebuttonMouseDown(int index) {
  ErrorRecord err;
  err.Arm();
  err.Skip([&] { Thebutton[index]->setPixmap(Thebutton[index + kPressedPicture]->pixmap()); });
}

void GIFForm::ThebuttonClick(int index) {
  ErrorRecord err;
  err.Arm();
  err.Skip([&] { Thebutton[index]->setPixmap(Thebutton[index + kNormalPicture]->pixmap()); });
  err.Skip([&] { DoEvents(); });
  err.Skip([&] {
    switch (index) {
      case 1: submenuopenClick(); break;
      case 2:
        if (mnuSaveAS->isEnabled()) mnuSaveASClick();  // as Save As is enabled
        break;
      default: mnuOnlineHelpClick(); break;
    }
  });
  err.Skip([&] { Yellowbox->hide(); });
}

void GIFForm::ThebuttonMouseMove(int index) {
  ErrorRecord err;
  err.Arm();
  err.Skip([&] { DoEvents(); });
  err.Skip([&] { state.TipText = TooltipText(index); });
  err.Skip([&] { state.TipLeft = ToInt16(twips_.Left(Thebutton[index])); });
  err.Skip([&] {
    if (twips_.Left(Yellowbox) != state.TipLeft) {
      twips_.SetLeft(Yellowbox, state.TipLeft);
      double textWidth = QFontMetrics(WindowFont()).horizontalAdvance(state.TipText) * twips_.PerPixelX();
      twips_.SetWidth(Yellowbox, textWidth + kTooltipMargin);
      Yellowbox->setText(state.TipText);
      Yellowbox->show();
    } else if (Yellowbox->isHidden()) {
      Yellowbox->show();
    }
  });
}

}  // namespace vitrello
