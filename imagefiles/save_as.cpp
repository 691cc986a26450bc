// File > Save As: hands the displayed picture to the imaging component, which writes the file the user
// names; a GIF target is then patched so that the chosen background is transparent.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/main_window.h"
#include "base/conversions.h"
#include "base/error_policy.h"
#include "imagefiles/gif_transparency.h"

namespace vitrello {

namespace {

constexpr int kSilentSaveError = 33213;  // ends the command without a message, like the dialog's cancel

// Compares the last four characters in lower case, so "A.GIF" passes; a path shorter than four is
// compared whole and fails.
bool IsGifPath(const QString& path) { return path.right(4).toLower() == ".gif"; }

}  // namespace

void GIFForm::mnuSaveASClick() {
  ErrorRecord err;
  err.GoToEndBlock();
  // A return inside the block leaves only the lambda, so this flag carries a declined warning out
  // to the code after it.
  bool cancelled = false;
  RunToEndBlock(err, [&] {
    Yellowbox->hide();
    int bitsPerPixel = Platform().display->BitsPerPixel();
    if (TrimSpaces(Backgroundbox->text().toStdString()).empty() &&
        MsgBox("You have not selected a 'transparent' background.  Do you still want to save the file? ",
               kOkCancel + kQuestion, "Transparent") == kAnswerCancel) {
      cancelled = true;
      return;
    }
    if (state.MultiColorFlag == 1 &&
        MsgBox("The background has more than one color and it may not appear transparent.  OK to proceed?",
               kOkCancel + kQuestion, "Transparent") == kAnswerCancel) {
      cancelled = true;
      return;
    }
    // At 8 bits per pixel or fewer the picture travels through the clipboard, replacing what was
    // there; deeper displays hand it over directly.
    if (bitsPerPixel <= 8) {
      Platform().clipboard->SetBitmap(ViewImage());
      std::optional<Image> pasted = Platform().clipboard->Bitmap();
      if (!pasted) Raise(kErrInvalidPicture, "Invalid picture: the clipboard holds no picture");
      ImageMan1.PasteClipboard(std::move(*pasted));
    } else {
      ImageMan1.ImagePicture(ViewImage());
    }
    // Exactly 256 colours pass unchanged. This runs before a file is named, so it applies whatever
    // format is chosen.
    if (ImageMan1.ColorCount() > 256) ImageMan1.ReduceColors(256, false, true);
    ImageMan1.FinishImage();
    dialogcontrol.Filter = state.OpenFilter;
    // Makes a cancelled dialog raise kErrDialogCancel, which skips the rest of the block and is
    // kept quiet at the end.
    dialogcontrol.CancelError = true;
    dialogcontrol.ShowSave();
    SetHourglass();
    QString path = dialogcontrol.FileName;
    ImageMan1.IoMode(2);
    ImageMan1.SaveImage(path.toStdString());
    // The patch works on the file by its path, so it has to follow SaveImage.
    if (IsGifPath(path)) {
      GifPatchInput input;
      input.imageWidth = state.ImageWidth;
      input.imageHeight = state.ImageHeight;
      input.transpIndex = state.TranspIndex;
      input.sourceAspect = state.SourceAspect;
      // Must be read before the box is emptied below.
      input.backgroundChosen = !TrimSpaces(Backgroundbox->text().toStdString()).empty();
      PatchSavedGif(path.toStdString(), input, state.SourcePacked);
    }
    QString name = path.toUpper();
    Instructions->setText(IsGifPath(path)
                              ? "The image has been saved as " + name +
                                    ".  View the effect in web browser.  If not transparent, repeat the "
                                    "process but use the " + name + " (not the original) file."
                              : "The image has been saved as " + name + ". ");
    // Reached only when saving and patching succeeded; after an error the swatches and the chosen
    // background stay for another try.
    Label1->hide();
    Label2->hide();
    Backgroundbox->setText(QString());
    for (PictureBox* swatch : Colorsample) swatch->hide();
    for (QPushButton* button : Backgroundbutton) button->hide();
    Picture1->hide();
    SetCaption(state.AppTitle);
  });
  // Both warnings come before the hourglass is set, so there is no pointer to restore here.
  if (cancelled) return;

  SetNormalPointer();
  // The view is the source of the next save, so it is cleared only on success.
  if (!err.Recorded()) {
    ClearViewPicture();
  } else if (err.Number() != kErrDialogCancel && err.Number() != kSilentSaveError) {
    MsgBox(QString::fromStdString(err.Error()->Text()), kOkOnly);
  }
}

}  // namespace vitrello
