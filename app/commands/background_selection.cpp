// SPDX-License-Identifier: GPL-3.0-or-later
// A press on the picture chooses the background colour that Save As makes transparent: the pressed
// pixel (colour 0) and its right-hand neighbour (colour 1) are looked up in the palette table; one colour
// becomes the transparent index, two colours must first be made one with a background button.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/main_window.h"
#include "app/qimage_convert.h"
#include "base/conversions.h"
#include "base/error_policy.h"
#include "palette/background_choice.h"

namespace vitrello {

namespace {

// The texts that both a message box and the instruction line show, translated where they are shown.
const char* const kSingleColorDemand = QT_TRANSLATE_NOOP(
    "vitrello::GIFForm", "You MUST change the background to a single color.  Choose a button in the Background Frame.");
const char* const kSaveQuestion = QT_TRANSLATE_NOOP(
    "vitrello::GIFForm",
    "Done! You must now save this image (File menu). As a precaution, do not overwrite the original image; "
    "you should use a new file name.  ");
const char* const kTryAgain = QT_TRANSLATE_NOOP(
    "vitrello::GIFForm",
    "Please try again.  Select a different pixel.  If the problem persists, save the image as a bitmap "
    "(BMP), re-open the saved bitmap file and repeat the procedure.  If your system has more than 256 "
    "colors, you may need to change the setting to 256-colors.");

QString Number(std::int64_t value) { return QString::fromStdString(Decimal(value)); }

}  // namespace

void GIFForm::Picture1MouseDown(int /*button*/, int /*shift*/, double x, double y) {
  ErrorRecord err;
  err.Arm();
  const PaletteTable& table = state.PaletteTable;
  RunToEndBlock(err, [&] {
    state.MultiColorFlag = 0;
    if (!ViewHasPicture()) return StepsEnd::kEndRoutine;
    DoEvents();
    Frame1->show();
    for (QLabel* label : {Colorindex[0], Colorindex[1], Clrlong[0], Clrlong[1], RGB1[0], RGB1[1], RGB1[2],
                          RGB2[0], RGB2[1], RGB2[2]}) {
      label->setText(QString());
    }
    state.ClickX = ToInt32(x);
    state.ClickY = ToInt32(y);
    const BackgroundPick pick = PickBackground(table, ViewPointColor(x, y), ViewPointColor(x + state.PixelStepX, y));

    if (std::optional<int> n = pick.index0) {
      Colorindex[0]->setText(Number(*n));
      Colorsample[0]->SetBackColor(PackedToColor(pick.color0));
      Colorsample[0]->show();
      Label2->show();
      Clrlong[0]->setText(Number(table(PaletteTable::kPacked, *n)));
      Instructions->setText(QString());
      mnuSaveAS->setEnabled(true);
      DoEvents();
    }
    for (int i : {0, 2, 3}) Backgroundbutton[i]->show();
    Label1->show();

    if (IsTwoColorBackground(pick.color0, pick.color1)) {
      if (std::optional<int> m = pick.index1) {
        Colorindex[1]->setText(Number(*m));
        Colorsample[1]->SetBackColor(PackedToColor(pick.color1));
        Backgroundbutton[1]->show();
        twips_.SetTop(Label1, twips_.Top(Backgroundbutton[1]) - 240);
        Label1->setText(tr("Change to:"));
        Colorsample[1]->show();
        Clrlong[1]->setText(Number(table(PaletteTable::kPacked, *m)));
      }
      Backgroundbutton[1]->show();
      twips_.SetTop(Label1, twips_.Top(Backgroundbutton[1]) - 240);
      Label1->setText(tr("Change to:"));
      Instructions->setText(QString());
      Backgroundbox->setText(QString());
      ShowTransparencyPreview();
      MsgBox(tr(kSingleColorDemand), kExclamation);
      Instructions->setText(tr(kSingleColorDemand));
      mnuSaveAS->setEnabled(false);
      state.MultiColorFlag = 1;
    } else {
      Backgroundbutton[1]->hide();
      twips_.SetTop(Label1, twips_.Top(Backgroundbutton[0]) - 450);
      Label1->setText(tr("Change to optional:"));
      Colorsample[1]->hide();
      Backgroundbox->setText(tr("Index = %1").arg(Colorindex[0]->text()));
      state.TranspIndex = CaptionToInt16(Colorindex[0]->text().toStdString());
      ShowTransparencyPreview();
      if (MsgBox(tr(kSaveQuestion), kYesNoCancel + kQuestion) == kAnswerYes) {
        mnuSaveASClick();
      } else {
        Instructions->setText(tr(kSaveQuestion));
      }
    }

    SplitColor rgb0 = SplitPackedColor(static_cast<std::int32_t>(CaptionValue(Clrlong[0]->text().toStdString())));
    RGB1[0]->setText(Number(rgb0.red));
    RGB1[1]->setText(Number(rgb0.green));
    RGB1[2]->setText(Number(rgb0.blue));
    if (!Clrlong[1]->text().isEmpty()) {
      SplitColor rgb1 = SplitPackedColor(static_cast<std::int32_t>(CaptionValue(Clrlong[1]->text().toStdString())));
      RGB2[0]->setText(Number(rgb1.red));
      RGB2[1]->setText(Number(rgb1.green));
      RGB2[2]->setText(Number(rgb1.blue));
    }
    state.TranspIndex = CaptionToInt16(Colorindex[0]->text().toStdString());
    return StepsEnd::kRanThrough;
  });

  ShowTransparencyPreview();
  if (!err.Recorded()) return;
  if (err.Number() == kErrTypeMismatch) {
    Instructions->setText(QString());
    mnuSaveAS->setEnabled(false);
    MsgBox(tr(kTryAgain), kExclamation);
    Instructions->setText(tr(kTryAgain));
  } else {
    ShowError(err, kExclamation, tr(".  You may need to set your PC to 256 colors."));
  }
}

}  // namespace vitrello
