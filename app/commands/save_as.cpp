// SPDX-License-Identifier: GPL-3.0-or-later
// File > Save As: hands the displayed picture to the imaging component, which writes the file the user
// names; a GIF target is then patched so that the chosen background is transparent, and a PNG or WebP
// target gets it transparent too, with smooth edges when Options > Smooth Edges (PNG, WebP) is checked.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/main_window.h"
#include "base/conversions.h"
#include "base/error_policy.h"
#include "imagefiles/transparent_save.h"
#include "transparency/gif_source.h"

namespace vitrello {

namespace {

// The two questions before a save: without a chosen background, and with a two-colour one. False when
// the user cancels either.
bool ConfirmSave(GIFForm& form) {
  if (TrimSpaces(form.Backgroundbox->text().toStdString()).empty() &&
      form.MsgBox(GIFForm::tr("You have not selected a 'transparent' background.  Do you still want to save the file? "),
                  kOkCancel + kQuestion, GIFForm::tr("Transparent")) == kAnswerCancel) {
    return false;
  }
  if (form.state.MultiColorFlag == 1 &&
      form.MsgBox(GIFForm::tr("The background has more than one color and it may not appear transparent.  OK to proceed?"),
                  kOkCancel + kQuestion, GIFForm::tr("Transparent")) == kAnswerCancel) {
    return false;
  }
  return true;
}

// The displayed picture becomes the component's image: through the clipboard on a display of 8 bits
// or fewer, else handed over directly.
void HandOverPicture(GIFForm& form, int bitsPerPixel) {
  if (bitsPerPixel <= 8) {
    form.Platform().clipboard->SetBitmap(form.ViewImage());
    std::optional<Image> pasted = form.Platform().clipboard->Bitmap();
    if (!pasted) Raise(kErrInvalidPicture, "the clipboard holds no picture");
    form.ImageMan1.PasteClipboard(std::move(*pasted));
  } else {
    form.ImageMan1.ImagePicture(form.ViewImage());
  }
}

// The instruction line names the saved file and what to do next; the Background frame and the picture
// are put away.
void ShowSaved(GIFForm& form, const QString& path, bool backgroundChosen, const std::optional<MergedColors>& merged) {
  if (IsGifPath(path.toStdString())) {
    form.Instructions->setText(GIFForm::tr("The image has been saved as %1.  View the effect in web browser.  If "
                                           "not transparent, repeat the process but use the %1 (not the "
                                           "original) file.")
                                   .arg(path));
  } else if (IsPngPath(path.toStdString()) || IsWebpPath(path.toStdString())) {
    form.Instructions->setText(form.SavedPngInstructions(path, backgroundChosen));
  } else {
    form.Instructions->setText(GIFForm::tr("The image has been saved as %1. ").arg(path));
  }
  if (merged) form.Instructions->setText(form.Instructions->text() + GIFForm::MergedColorsNote(*merged));
  form.Label1->hide();
  form.Label2->hide();
  form.Backgroundbox->setText(QString());
  for (PictureBox* swatch : form.Colorsample) swatch->hide();
  for (QPushButton* button : form.Backgroundbutton) button->hide();
  form.Picture1->hide();
}

}  // namespace

void GIFForm::mnuSaveASClick() {
  ErrorRecord err;
  err.Arm();
  Outcome outcome = RunToEndBlock(err, [&] {
    Yellowbox->hide();
    int bitsPerPixel = Platform().display->BitsPerPixel();
    if (!ConfirmSave(*this)) return StepsEnd::kEndRoutine;
    HandOverPicture(*this, bitsPerPixel);
    FinishForSave(ImageMan1);
    dialogcontrol.Filter = state.OpenFilter;
    dialogcontrol.CancelError = true;
    dialogcontrol.ShowSave();
    SetHourglass();
    QString path = dialogcontrol.FileName;
    // The background counts as chosen while Backgroundbox names it ("Index = " and the index).
    const GifPatchInput input{state.ImageWidth, state.ImageHeight, state.TranspIndex, state.SourceAspect,
                              !TrimSpaces(Backgroundbox->text().toStdString()).empty()};
    const std::optional<MergedColors> merged =
        SaveWithTransparency(ImageMan1, path.toStdString(), input, state.SourcePacked, ExistingTarget::kReplace,
                             SimilarBackground{state.SimilarColors, PressedPixel()},
                             state.SmoothEdges ? PngEdges::kSmooth : PngEdges::kOneIndex);
    ShowSaved(*this, path, input.backgroundChosen, merged);
    SetCaption(state.AppTitle);
    return StepsEnd::kRanThrough;
  });
  if (outcome == Outcome::kEnded) return;

  SetNormalPointer();
  if (outcome == Outcome::kDone) {
    ClearViewPicture();
  } else if (err.Number() != kErrDialogCancel && err.Number() != kErrSaveEndedSilently) {
    ShowError(err);
  }
}

}  // namespace vitrello
