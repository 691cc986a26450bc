// SPDX-License-Identifier: GPL-3.0-or-later
// File > Save As: hands the displayed picture to the imaging component, which writes the file the user
// names; a GIF target is then patched so that the chosen background is transparent, and a PNG target
// gets it transparent too, with smooth edges when Options > Smooth Edges (PNG) is checked.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/main_window.h"
#include "base/conversions.h"
#include "base/error_policy.h"
#include "transparency/gif_source.h"
#include "imagefiles/transparent_save.h"

namespace vitrello {

void GIFForm::mnuSaveASClick() {
  ErrorRecord err;
  err.Arm();
  Outcome outcome = RunToEndBlock(err, [&] {
    Yellowbox->hide();
    int bitsPerPixel = Platform().display->BitsPerPixel();
    if (TrimSpaces(Backgroundbox->text().toStdString()).empty() &&
        MsgBox("You have not selected a 'transparent' background.  Do you still want to save the file? ",
               kOkCancel + kQuestion, "Transparent") == kAnswerCancel) {
      return StepsEnd::kEndRoutine;
    }
    if (state.MultiColorFlag == 1 &&
        MsgBox("The background has more than one color and it may not appear transparent.  OK to proceed?",
               kOkCancel + kQuestion, "Transparent") == kAnswerCancel) {
      return StepsEnd::kEndRoutine;
    }
    if (bitsPerPixel <= 8) {
      Platform().clipboard->SetBitmap(ViewImage());
      std::optional<Image> pasted = Platform().clipboard->Bitmap();
      if (!pasted) Raise(kErrInvalidPicture, "the clipboard holds no picture");
      ImageMan1.PasteClipboard(std::move(*pasted));
    } else {
      ImageMan1.ImagePicture(ViewImage());
    }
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
    if (IsGifPath(path.toStdString())) {
      Instructions->setText("The image has been saved as " + path +
                            ".  View the effect in web browser.  If not transparent, repeat the "
                            "process but use the " + path + " (not the original) file.");
    } else if (IsPngPath(path.toStdString())) {
      Instructions->setText(SavedPngInstructions(path, input.backgroundChosen));
    } else {
      Instructions->setText("The image has been saved as " + path + ". ");
    }
    if (merged) Instructions->setText(Instructions->text() + MergedColorsNote(*merged));
    Label1->hide();
    Label2->hide();
    Backgroundbox->setText(QString());
    for (PictureBox* swatch : Colorsample) swatch->hide();
    for (QPushButton* button : Backgroundbutton) button->hide();
    Picture1->hide();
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
