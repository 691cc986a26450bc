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
#include "transparency/gif_source.h"
#include "imagefiles/open_steps.h"

namespace vitrello {

namespace {

// The open's colour steps on the window: the working files in the program folder, the picture view,
// and the "skip and go on" policy of the open's error record.
class WindowWorkspace : public OpenWorkspace {
 public:
  WindowWorkspace(GIFForm& form, ErrorRecord& err) : form_(form), err_(err) {}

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

 private:
  GIFForm& form_;
  ErrorRecord& err_;
};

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

}  // namespace

void GIFForm::submenuopenClick() {
  ErrorRecord err;
  QString path;
  bool gifSource = false;  // the path ends in ".gif", any letter case

  ImageMan1.IoMode(1);
  const ResetControls beforeOpen = KeepResetControls(*this);
  Instructions->setText(QString());
  Yellowbox->hide();
  Backgroundbox->setText(QString());
  Frame1->hide();
  state.TranspIndex = kNoTranspIndex;
  Backgroundbutton[1]->hide();
  twips_.SetTop(Label1, twips_.Top(Backgroundbutton[0]) - 450);
  Label1->setText("Change to optional:");

  err.Arm();
  Outcome outcome = RunToEndBlock(err, [&] {
    dialogcontrol.CancelError = true;
    dialogcontrol.FileName = state.OpenPattern;
    dialogcontrol.Filter = state.OpenFilter;
    if (state.StartupFile.isEmpty()) {
      dialogcontrol.ShowOpen();
    } else {
      dialogcontrol.FileName = QString::fromStdString(std::string(TrimSpaces(state.StartupFile.toStdString())));
      state.StartupFile.clear();
    }
    Parent->hide();
    SetMenuEnabled(mnuFile, false);

    err.Arm();  // skip and go on
    err.Skip([&] {
      path = dialogcontrol.FileName;
      gifSource = IsGifPath(path.toStdString());
    });
    err.Skip([&] { SetHourglass(); });
    err.Skip([&] { ImageMan1.ImageFile(path.toStdString()); });
    err.Skip([&] { repaint(); });
    if (err.Recorded()) {
      err.Skip([&] { SetNormalPointer(); });
      err.Skip([&] { SetMenuEnabled(mnuFile, true); });
      if (std::optional<PictureSize> size = ImageMan1.RefusedSize()) {
        RestoreResetControls(*this, beforeOpen);
        err.Skip([&] { MsgBox(QString::fromStdString(TooLargeToOpenText(*size)), kExclamation); });
      } else {
        err.Skip([&] { MsgBox("Cannot open file.", kExclamation); });
      }
      return StepsEnd::kEndRoutine;
    }
    // More than 256 colours are reduced; fewer take the displayed picture's full palette through the
    // view and the working GIF. Failures there are skipped without a word.
    WindowWorkspace workspace(*this, err);
    BringTo256Colors(ImageMan1, workspace);

    err.Arm();  // the end block's policy again
    const std::optional<MergedColors> merged =
        state.SimilarColors.connected ? KeepOneEntryFree(ImageMan1) : std::nullopt;
    state.ImageHeight = ToInt16(ImageMan1.PixelHeight());
    state.ImageWidth = ToInt16(ImageMan1.PixelWidth());
    ImageMan1.SaveImage(state.WorkBmpPath.toStdString());
    DoEvents();
    LoadViewPicture(state.WorkBmpPath);
    DoEvents();
    ClearPaletteTable(state.PaletteTable);
    LoadPaletteTable(state.PaletteTable, state.WorkBmpPath.toStdString());
    SetMenuEnabled(mnuOptions, true);
    Instructions->setText("Click and select the background area of the image.");
    if (merged) Instructions->setText(Instructions->text() + MergedColorsNote(*merged));
    // The palette goes through the clipboard's palette format, which keeps it afterwards; the swatches
    // show plain back colours and need no palette of their own.
    Platform().clipboard->Clear();
    Platform().clipboard->SetPalette(ShownPicture().palette);
    if (gifSource) {
      SourceScreenBytes source = ReadSourceScreenBytes(path.toStdString());
      state.SourcePacked = source.packed;
      state.SourceAspect = source.aspect;
    }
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
