// SPDX-License-Identifier: GPL-3.0-or-later
// A press on the picture chooses the background colour that Save As makes transparent: the pressed
// pixel (colour 0) and its right-hand neighbour (colour 1; on the last column the left-hand one) are
// looked up in the palette table; one colour becomes the transparent index, two colours must first be
// made one with a background button.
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

// Step 5: the detail panel's captions of both colours become empty.
void EmptyColourCaptions(GIFForm& form) {
  for (QLabel* label : {form.Colorindex[0], form.Colorindex[1], form.Clrlong[0], form.Clrlong[1], form.RGB1[0],
                        form.RGB1[1], form.RGB1[2], form.RGB2[0], form.RGB2[1], form.RGB2[2]}) {
    label->setText(QString());
  }
}

// Step 8: colour 0's row of the detail panel and its swatch, when colour 0 has a palette entry.
void ShowColour0(GIFForm& form, const BackgroundPick& pick) {
  const std::optional<int> n = pick.index0;
  if (!n) return;
  form.Colorindex[0]->setText(Number(*n));
  form.Colorsample[0]->SetBackColor(PackedToColor(pick.color0));
  form.Colorsample[0]->show();
  form.Label2->show();
  form.Clrlong[0]->setText(Number(form.state.PaletteTable(PaletteTable::kPacked, *n)));
  form.Instructions->setText(QString());
  form.mnuSaveAS->setEnabled(true);
  form.DoEvents();
}

// Step 10, two colours: colour 1's row and swatch when it has an entry, the neighbour button, and the
// demand for one colour.
void DemandOneColour(GIFForm& form, const BackgroundPick& pick) {
  if (const std::optional<int> m = pick.index1) {
    form.Colorindex[1]->setText(Number(*m));
    form.Colorsample[1]->SetBackColor(PackedToColor(pick.color1));
    form.Colorsample[1]->show();
    form.Clrlong[1]->setText(Number(form.state.PaletteTable(PaletteTable::kPacked, *m)));
  }
  // Found or not, the neighbour button shows with its heading above it.
  form.Backgroundbutton[1]->show();
  form.Twips().SetTop(form.Label1, form.Twips().Top(form.Backgroundbutton[1]) - 240);
  form.Label1->setText(GIFForm::tr("Change to:"));
  form.Instructions->setText(QString());
  form.Backgroundbox->setText(QString());
  form.ShowTransparencyPreview();
  form.MsgBox(GIFForm::tr(kSingleColorDemand), kExclamation);
  form.Instructions->setText(GIFForm::tr(kSingleColorDemand));
  form.mnuSaveAS->setEnabled(false);
  form.state.MultiColorFlag = 1;
}

// Step 11, one colour: colour 0's index becomes the transparent index (13 when it has none), and the
// save is offered at once.
void OfferTheSave(GIFForm& form) {
  form.Backgroundbutton[1]->hide();
  form.Twips().SetTop(form.Label1, form.Twips().Top(form.Backgroundbutton[0]) - 450);
  form.Label1->setText(GIFForm::tr("Change to optional:"));
  form.Colorsample[1]->hide();
  form.Backgroundbox->setText(GIFForm::tr("Index = %1").arg(form.Colorindex[0]->text()));
  form.state.TranspIndex = CaptionToInt16(form.Colorindex[0]->text().toStdString());
  form.ShowTransparencyPreview();
  if (form.MsgBox(GIFForm::tr(kSaveQuestion), kYesNoCancel + kQuestion) == kAnswerYes) {
    form.mnuSaveASClick();
  } else {
    form.Instructions->setText(form.SaveQuestionInstructions());
  }
}

// Steps 12 and 13: the red, green and blue of each colour the panel shows (colour 0's read as 0 when
// its caption is empty).
void ShowComponents(GIFForm& form) {
  SplitColor rgb0 = SplitPackedColor(static_cast<std::int32_t>(CaptionValue(form.Clrlong[0]->text().toStdString())));
  form.RGB1[0]->setText(Number(rgb0.red));
  form.RGB1[1]->setText(Number(rgb0.green));
  form.RGB1[2]->setText(Number(rgb0.blue));
  if (!form.Clrlong[1]->text().isEmpty()) {
    SplitColor rgb1 = SplitPackedColor(static_cast<std::int32_t>(CaptionValue(form.Clrlong[1]->text().toStdString())));
    form.RGB2[0]->setText(Number(rgb1.red));
    form.RGB2[1]->setText(Number(rgb1.green));
    form.RGB2[2]->setText(Number(rgb1.blue));
  }
}

}  // namespace

QString GIFForm::SaveQuestionInstructions() const {
  return tr(kSaveQuestion) + AutomaticChoiceNote(SavedSimilarColors()).trimmed();
}

void GIFForm::Picture1MouseDown(int /*button*/, int /*shift*/, double x, double y) {
  UndoStep step(*this);
  ErrorRecord err;
  err.Arm();
  RunToEndBlock(err, [&] {
    state.MultiColorFlag = 0;
    if (!ViewHasPicture()) return StepsEnd::kEndRoutine;
    DoEvents();
    Frame1->show();
    EmptyColourCaptions(*this);
    state.ClickX = ToInt32(x);
    state.ClickY = ToInt32(y);
    // Colour 1 lies one screen pixel to the right; on the last column, one to the left.
    const std::int32_t color0 = ViewPointColor(x, y);
    const BackgroundPick pick = PickBackground(
        state.PaletteTable, color0,
        NeighbourColor(color0, ViewPointColor(x + state.PixelStepX, y), ViewPointColor(x - state.PixelStepX, y)));
    ShowColour0(*this, pick);
    for (int i : {0, 2, 3}) Backgroundbutton[i]->show();
    Label1->show();
    const bool twoColours = IsTwoColorBackground(pick.color0, pick.color1);
    if (twoColours) {
      DemandOneColour(*this, pick);
    } else {
      OfferTheSave(*this);
    }
    ShowComponents(*this);
    // Step 14: the two-colour branch takes colour 0's index here (13 when it has none); the one-colour
    // branch has taken the same value already.
    if (twoColours) state.TranspIndex = CaptionToInt16(Colorindex[0]->text().toStdString());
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
