// SPDX-License-Identifier: GPL-3.0-or-later
// File > Save As: hands the displayed picture to the imaging component, which writes the file the user
// names; a GIF target is then patched so that the chosen background is transparent, and a PNG or WebP
// target gets it transparent too, with smooth edges when Options > Smooth Edges (PNG, WebP) is checked.
// File > Save (Ctrl+S) writes the same way to the name the last Save As of this picture chose, without
// the dialog.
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
  form.Instructions->setText(form.Instructions->text() + GIFForm::SavedFramesNote(path, form.state.Animation));
  form.Label1->hide();
  form.Label2->hide();
  form.Backgroundbox->setText(QString());
  for (PictureBox* swatch : form.Colorsample) swatch->hide();
  for (QPushButton* button : form.Backgroundbutton) button->hide();
  form.Picture1->hide();
}

}  // namespace

QString GIFForm::SavedFramesNote(const QString& path, const OpenedAnimation& opened) {
  const std::int32_t frames = opened.animation.frameCount;
  if (frames <= 1 || SavesEveryFrame(path.toStdString(), opened)) return QString();
  if (IsGifPath(path.toStdString())) return tr("  Only the first of the %1 frames has been saved.").arg(frames);
  if (IsPngPath(path.toStdString())) {
    return tr("  Only the first of the %1 frames has been saved: this system's libpng writes no animated PNG "
              "(APNG); save as GIF to keep them all.")
        .arg(frames);
  }
  if (IsWebpPath(path.toStdString())) {
    return tr("  Only the first of the %1 frames has been saved: a WebP save writes a still picture; save as GIF "
              "to keep them all.")
        .arg(frames);
  }
  return tr("  Only the first of the %1 frames has been saved: the format holds one picture; save as GIF to keep "
            "them all.")
      .arg(frames);
}


void GIFForm::mnuSaveASClick() { SaveAs(std::nullopt); }

void GIFForm::mnuSaveClick() { SaveAs(savedPath_); }

void GIFForm::SaveAs(const std::optional<QString>& target) {
  UndoStep step(*this);
  ErrorRecord err;
  err.Arm();
  Outcome outcome = RunToEndBlock(err, [&] {
    Yellowbox->hide();
    if (!ConfirmSave(*this)) return StepsEnd::kEndRoutine;
    // The displayed picture becomes the component's image, handed over directly on a display of any
    // depth: the user's clipboard stays as it was.
    ImageMan1.ImagePicture(ViewImage());
    FinishForSave(ImageMan1);
    dialogcontrol.Filter = state.OpenFilter;
    dialogcontrol.CancelError = true;
    if (target) {
      dialogcontrol.FileName = *target;
    } else {
      dialogcontrol.ShowSave();
    }
    SetHourglass();
    QString path = dialogcontrol.FileName;
    // The background counts as chosen while Backgroundbox names it ("Index = " and the index).
    const GifPatchInput input{state.ImageWidth, state.ImageHeight, state.TranspIndex, state.SourceAspect,
                              !TrimSpaces(Backgroundbox->text().toStdString()).empty()};
    const SimilarColors similar = SavedSimilarColors();
    const QString automaticNote = AutomaticChoiceNote(similar);
    const std::optional<MergedColors> merged =
        SaveWithTransparency(ImageMan1, path.toStdString(), input, state.SourcePacked, ExistingTarget::kReplace,
                             SimilarBackground{similar, PressedPixel()},
                             state.SmoothEdges ? PngEdges::kSmooth : PngEdges::kOneIndex, state.Animation);
    ShowSaved(*this, path, input.backgroundChosen, merged);
    Instructions->setText(Instructions->text() + automaticNote);
    SetCaption(state.AppTitle);
    savedPath_ = path;
    RememberFolderOf(path);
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
