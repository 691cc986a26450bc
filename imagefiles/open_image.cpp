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
#include "imagefiles/working_image.h"

namespace vitrello {

namespace {

// The open's colour steps on the window: the working files in the program folder, the picture view,
// and the "skip and go on" policy of the open's error record.
class WindowWorkspace : public OpenWorkspace {
 public:
  WindowWorkspace(GIFForm& form, ErrorRecord& err) : form_(form), err_(err) {}

  void Skip(const std::function<void()>& step) override { err_.Skip(step); }
  void ResumeNext() override { err_.ResumeNext(); }
  void Yield() override { form_.DoEvents(); }
  void SaveWorkingBitmap(ImagingComponent& component) override {
    component.SaveImage(form_.state.WorkBmpPath.toStdString());
  }
  void ShowWorkingBitmap() override { form_.LoadViewPicture(form_.state.WorkBmpPath); }
  Image ShownPicture() const override { return form_.ViewImage(); }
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

}  // namespace

void GIFForm::submenuopenClick() {
  ErrorRecord err;
  QString path;
  bool gifSource = false;  // the path ends in ".gif", any letter case
  bool loadFailed = false;

  ImageMan1.IoMode(1);
  Instructions->setText(QString());
  Yellowbox->hide();
  Backgroundbox->setText(QString());
  Frame1->hide();
  state.TranspIndex = kNoTranspIndex;
  Backgroundbutton[1]->hide();
  twips_.SetTop(Label1, twips_.Top(Backgroundbutton[0]) - 450);
  Label1->setText("Change to optional:");

  err.GoToEndBlock();
  RunToEndBlock(err, [&] {
    dialogcontrol.CancelError = true;
    dialogcontrol.Flags = 0;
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

    err.ResumeNext();
    err.Skip([&] {
      path = dialogcontrol.FileName;
      gifSource = IsGifPath(path.toStdString());
    });
    err.Skip([&] { SetHourglass(); });
    err.Skip([&] { ImageMan1.ImageFile(path.toStdString()); });
    err.Skip([&] { repaint(); });
    if (err.Recorded()) {
      loadFailed = true;
      err.Skip([&] { SetNormalPointer(); });
      err.Skip([&] { SetMenuEnabled(mnuFile, true); });
      err.Skip([&] { MsgBox("Cannot open file.", kExclamation); });
      return;
    }
    // More than 256 colours are reduced; fewer take the displayed picture's full palette through the
    // view and the working GIF. Failures there are skipped without a word.
    WindowWorkspace workspace(*this, err);
    BringTo256Colors(ImageMan1, workspace);

    err.GoToEndBlock();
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
    Platform().clipboard->Clear();
    Platform().clipboard->SetPalette(ViewSource().palette);
    for (PictureBox* swatch : Colorsample) {
      swatch->SetPalette(Platform().clipboard->Palette().value_or(std::vector<Rgb>{}));
    }
    if (gifSource) {
      SourceScreenBytes source = ReadSourceScreenBytes(path.toStdString());
      state.SourcePacked = source.packed;
      state.SourceAspect = source.aspect;
    }
    SetCaption(state.AppTitle + "  " + path);
    FitViewport();
    mnuSaveAS->setEnabled(true);
  });
  if (loadFailed) return;

  SetNormalPointer();
  SetMenuEnabled(mnuFile, true);
  if (err.Recorded()) {
    SetCaption(state.AppTitle);
    if (err.Number() != kErrDialogCancel) {
      MsgBox(QString::fromStdString(err.Error()->Text()), kOkOnly);
      SetMenuEnabled(mnuOptions, false);
    }
  }
}

}  // namespace vitrello
