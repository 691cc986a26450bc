// SPDX-License-Identifier: GPL-3.0-or-later
// File > Open Image: the imaging component loads the chosen file and brings it to 256 colours, the
// working bitmap is written and shown, the palette table is filled from it, and the window is made
// ready for the press on the background.
#include <QLabel>
#include <QGroupBox>
#include <QMenu>
#include <QAction>
#include <QPushButton>

#include "app/main_window.h"
#include "base/conversions.h"
#include "base/error_policy.h"
#include "imagefiles/open_steps.h"

namespace vitrello {

namespace {

// The open's steps on the window: the working files in the program folder, the picture view, the
// working state, and the policies of the open's error record. `firstFrameOnly` is the component's
// FirstFrameOnly() after the load of the chosen file, which the load of the working GIF resets.
class WindowWorkspace : public OpenWorkspace {
 public:
  WindowWorkspace(GIFForm& form, ErrorRecord& err, std::optional<std::int32_t> firstFrameOnly)
      : form_(form), err_(err), firstFrameOnly_(firstFrameOnly) {}

  void Skip(const std::function<void()>& step) override { err_.Skip(step); }
  void Arm() override { err_.Arm(); }
  void Yield() override { form_.DoEvents(); }
  void SaveWorkingBitmap(ImagingComponent& component) override {
    component.SaveImage(form_.state.WorkBmpPath.toStdString());
  }
  void ShowWorkingBitmap() override { form_.LoadViewPicture(form_.state.WorkBmpPath); }
  Image ViewImage() const override { return form_.ViewImage(); }
  void SaveWorkingGif(ImagingComponent& component) override {
    component.SaveImage(form_.state.WorkGifPath.toStdString());
  }
  void LoadWorkingGif(ImagingComponent& component) override {
    component.ImageFile(form_.state.WorkGifPath.toStdString());
  }
  void KeepPixelSize(std::int16_t height, std::int16_t width) override {
    form_.state.ImageHeight = height;
    form_.state.ImageWidth = width;
  }
  void FillPaletteTable() override {
    ClearPaletteTable(form_.state.PaletteTable);
    LoadPaletteTable(form_.state.PaletteTable, form_.state.WorkBmpPath.toStdString());
  }
  void ReadyForPress(const std::optional<MergedColors>& merged) override;
  void KeepSourceScreenBytes(SourceScreenBytes bytes) override {
    form_.state.SourcePacked = bytes.packed;
    form_.state.SourceAspect = bytes.aspect;
  }

 private:
  GIFForm& form_;
  ErrorRecord& err_;
  std::optional<std::int32_t> firstFrameOnly_;
};

// The Options menu and the instruction line ask for the press, saying so when only an animation's first
// frame opened; the palette goes through the clipboard's palette format, which keeps it afterwards (the
// swatches show plain back colours and need no palette of their own).
void WindowWorkspace::ReadyForPress(const std::optional<MergedColors>& merged) {
  SetMenuEnabled(form_.mnuOptions, true);
  form_.Instructions->setText(GIFForm::tr("Click and select the background area of the image."));
  if (firstFrameOnly_) {
    form_.Instructions->setText(form_.Instructions->text() +
                                GIFForm::tr("  The file is a WebP animation of %1 frames: only its first frame is "
                                            "opened and saved.")
                                    .arg(*firstFrameOnly_));
  }
  if (merged) form_.Instructions->setText(form_.Instructions->text() + GIFForm::MergedColorsNote(*merged));
  form_.Platform().clipboard->Clear();
  form_.Platform().clipboard->SetPalette(form_.ShownPicture().palette);
}

// What the open's first resets change, kept so that a picture refused as too large leaves the window
// as it was before the open.
struct ResetControls {
  QString instructions;
  QString background;
  bool frameShown;
  std::int16_t transpIndex;
  bool neighbourShown;
  double label1Top;
  QString label1Caption;
  bool viewportShown;
};

ResetControls KeepResetControls(GIFForm& form) {
  return ResetControls{form.Instructions->text(),         form.Backgroundbox->text(),
                       !form.Frame1->isHidden(),          form.state.TranspIndex,
                       !form.Backgroundbutton[1]->isHidden(), form.Twips().Top(form.Label1),
                       form.Label1->text(),               !form.Parent->isHidden()};
}

// TooLargeToOpenText in the user's language.
QString TooLargeToOpenMessage(PictureSize size) {
  return GIFForm::tr("The picture is %1 x %2 pixels, too large to open. The largest picture that opens is %3 "
                     "pixels wide or high and %4 pixels in all.")
      .arg(size.width)
      .arg(size.height)
      .arg(kMaxImageSide)
      .arg(kMaxImagePixels);
}

void RestoreResetControls(GIFForm& form, const ResetControls& kept) {
  form.Instructions->setText(kept.instructions);
  form.Backgroundbox->setText(kept.background);
  form.Frame1->setVisible(kept.frameShown);
  form.state.TranspIndex = kept.transpIndex;
  form.Backgroundbutton[1]->setVisible(kept.neighbourShown);
  form.Twips().SetTop(form.Label1, kept.label1Top);
  form.Label1->setText(kept.label1Caption);
  form.Parent->setVisible(kept.viewportShown);
}

// The resets that every open starts with.
void ResetForOpen(GIFForm& form) {
  form.Instructions->setText(QString());
  form.Yellowbox->hide();
  form.Backgroundbox->setText(QString());
  form.Frame1->hide();
  form.state.TranspIndex = kNoTranspIndex;
  form.Backgroundbutton[1]->hide();
  form.Twips().SetTop(form.Label1, form.Twips().Top(form.Backgroundbutton[0]) - 450);
  form.Label1->setText(GIFForm::tr("Change to optional:"));
}

// The file to open: chosen in the Open dialog (a cancel raises 32755), or the start-up file without a
// dialog; then the viewport is hidden and the File menu disabled.
void ChooseFileToOpen(GIFForm& form) {
  CommonDialog& dialog = form.dialogcontrol;
  WorkingState& state = form.state;
  dialog.CancelError = true;
  dialog.FileName = state.OpenPattern;
  dialog.Filter = state.OpenFilter;
  if (state.StartupFile.isEmpty()) {
    dialog.ShowOpen();
  } else {
    dialog.FileName = QString::fromStdString(std::string(TrimSpaces(state.StartupFile.toStdString())));
    state.StartupFile.clear();
  }
  form.Parent->hide();
  SetMenuEnabled(form.mnuFile, false);
}

// The component loads the chosen file under the "skip and go on" policy. When that records an error,
// the load has failed: the window says so, and false ends the open.
bool LoadChosenFile(GIFForm& form, ErrorRecord& err, QString& path, const ResetControls& beforeOpen) {
  err.Arm();
  err.Skip([&] { path = form.dialogcontrol.FileName; });
  err.Skip([&] { form.SetHourglass(); });
  err.Skip([&] { form.ImageMan1.ImageFile(path.toStdString()); });
  err.Skip([&] { form.repaint(); });
  if (!err.Recorded()) return true;
  err.Skip([&] { form.SetNormalPointer(); });
  err.Skip([&] { SetMenuEnabled(form.mnuFile, true); });
  if (std::optional<PictureSize> size = form.ImageMan1.RefusedSize()) {
    RestoreResetControls(form, beforeOpen);
    err.Skip([&] { form.MsgBox(TooLargeToOpenMessage(*size), kExclamation); });
  } else {
    err.Skip([&] { form.MsgBox(GIFForm::tr("Cannot open file."), kExclamation); });
  }
  return false;
}

}  // namespace

void GIFForm::submenuopenClick() {
  ErrorRecord err;
  ImageMan1.IoMode(1);
  const ResetControls beforeOpen = KeepResetControls(*this);
  ResetForOpen(*this);

  err.Arm();
  Outcome outcome = RunToEndBlock(err, [&] {
    ChooseFileToOpen(*this);
    QString path;
    if (!LoadChosenFile(*this, err, path, beforeOpen)) return StepsEnd::kEndRoutine;
    // More than 256 colours are reduced; fewer take the displayed picture's full palette through the
    // view and the working GIF, failures there skipped without a word. Then the working bitmap is
    // written and shown, the palette table filled and the window made ready for the press.
    WindowWorkspace workspace(*this, err, ImageMan1.FirstFrameOnly());
    OpenForPress(ImageMan1, path.toStdString(), workspace, state.SimilarColors.connected);
    SetCaption(state.AppTitle + "  " + path);
    FitViewport();
    mnuSaveAS->setEnabled(true);
    return StepsEnd::kRanThrough;
  });
  if (outcome == Outcome::kEnded) return;

  SetNormalPointer();
  SetMenuEnabled(mnuFile, true);
  if (outcome == Outcome::kFailed) {
    SetCaption(state.AppTitle);
    if (err.Number() != kErrDialogCancel) {
      ShowError(err);
      SetMenuEnabled(mnuOptions, false);
    }
  }
}

}  // namespace vitrello
