// SPDX-License-Identifier: GPL-3.0-or-later
// The background buttons turn the chosen background into one colour without touching a pixel: they
// rewrite the palette entries of colour 0 and colour 1 in the working bitmap (every entry of each colour,
// where the palette repeats it), reload the view and ask for a new press. White, Grey and Black give both
// colours' entries that colour; the neighbour button gives colour 0's entries the colour of colour 1.
#include <QAction>
#include <QLabel>
#include <QPushButton>

#include "app/main_window.h"
#include "app/qimage_convert.h"
#include "base/conversions.h"
#include "base/error_policy.h"
#include "palette/background_choice.h"

namespace vitrello {

namespace {

std::int32_t CaptionLong(const QLabel* label) { return CaptionToInt32(label->text().toStdString()); }
std::int16_t CaptionInt(const QLabel* label) { return CaptionToInt16(label->text().toStdString()); }
QString Number(std::int64_t value) { return QString::fromStdString(Decimal(value)); }

// The last press's pick as the detail panel holds it: a row whose packed colour is empty has no colour.
BackgroundPick CaptionedPick(const GIFForm& form) {
  BackgroundPick pick;
  if (!form.Clrlong[0]->text().isEmpty()) {
    pick.index0 = CaptionInt(form.Colorindex[0]);
    pick.color0 = CaptionLong(form.Clrlong[0]);
  }
  if (!form.Clrlong[1]->text().isEmpty()) {
    pick.index1 = CaptionInt(form.Colorindex[1]);
    pick.color1 = CaptionLong(form.Clrlong[1]);
  }
  return pick;
}

}  // namespace

void GIFForm::BackgroundbuttonClick(int index) {
  UndoStep step(*this);
  ErrorRecord err;
  err.Arm();
  PaletteTable& table = state.PaletteTable;
  const std::string workBmp = state.WorkBmpPath.toStdString();
  Outcome outcome = RunToEndBlock(err, [&] {
    if (Clrlong[0]->text().isEmpty() && Clrlong[1]->text().isEmpty()) {
      MsgBox(tr("Please click on the image and select the background color."), kExclamation);
      return StepsEnd::kEndRoutine;
    }
    const BackgroundPick pick = CaptionedPick(*this);
    if (index == kNeighbourButton && pick.index0) {
      // Colour 0's entry takes colour 1's red, green and blue, which must all stand in their captions.
      for (const QLabel* component : RGB2) CaptionLong(component);
    }
    ApplyBackgroundButton(table, index, pick);
    StorePaletteTable(table, workBmp);
    LoadViewPicture(state.WorkBmpPath);

    if (index == kNeighbourButton) {
      state.TranspIndex = CaptionInt(Colorindex[1]);
      Clrlong[0]->setText(Clrlong[1]->text());
    } else if (index == kGreyButton) {
      // A new sample where the user pressed, looked up in the table as just changed.
      std::int32_t color = ViewPointColor(state.ClickX, state.ClickY);
      std::optional<int> found = FindPaletteIndex(table, color, [&] { DoEvents(); });
      if (found) {
        Colorindex[0]->setText(Number(*found));
        Clrlong[0]->setText(Number(table(PaletteTable::kPacked, *found)));
      }
      state.TranspIndex = CaptionInt(Colorindex[0]);
    }
    LoadViewPicture(state.WorkBmpPath);
    LoadPaletteTable(table, workBmp);

    Backgroundbox->setText(tr("Index = %1").arg(Number(state.TranspIndex)));
    Colorsample[0]->SetBackColor(PackedToColor(CaptionLong(Clrlong[0])));
    ShowTransparencyPreview();

    for (int i : {1, 2, 0, 3}) Backgroundbutton[i]->hide();
    Label1->hide();
    Colorsample[1]->hide();
    Instructions->setText(QString());
    MsgBox(tr("Please click on the background again."), kExclamation);
    Instructions->setText(tr("Please click on the background again."));
    mnuSaveAS->setEnabled(false);
    state.MultiColorFlag = 0;
    for (QLabel* label : {RGB1[0], RGB1[1], RGB1[2], RGB2[0], RGB2[1], RGB2[2]}) label->setText(QString());
    return StepsEnd::kRanThrough;
  });
  if (outcome == Outcome::kEnded) return;

  SetNormalPointer();
  ShowTransparencyPreview();
  ShowError(err);
}

void GIFForm::ColorsampleClick(int index) { BackgroundbuttonClick(index); }

}  // namespace vitrello
