// File > Open Image: the imaging component loads the chosen file and brings it to 256 colours, the
// working bitmap is written and shown, the palette table is filled from it, and the window is made
// ready for the press on the background.
#include <QLabel>
#include <QGroupBox>
#include <QMenu>
#include <QAction>
#include <QPushButton>

#include "app/main_window.h"
#include "base/byte_file.h"
#include "base/conversions.h"
#include "base/error_policy.h"
#include "imagefiles/gif_transparency.h"

namespace vitrello {

void GIFForm::submenuopenClick() {
  ErrorRecord err;
  QString path;
  QString tail;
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
      tail = path.right(4).toLower();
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
    err.Skip([&] {
      if (ImageMan1.ColorCount() > 256) ImageMan1.ReduceColors(256, false, true);
    });

    // Fewer than 256 colours: a round trip through the view and the working GIF gives the image the
    // full 256-entry palette of the displayed picture.
    err.ResumeNext();
    bool fewColors = false;
    err.Skip([&] { fewColors = ImageMan1.ColorCount() < 256; });
    if (fewColors) {
      err.Skip([&] { ImageMan1.ReduceColors(256, false, true); });
      err.Skip([&] { DoEvents(); });
      err.Skip([&] { ImageMan1.SaveImage(state.WorkBmpPath.toStdString()); });
      err.Skip([&] { LoadViewPicture(state.WorkBmpPath); });
      err.Skip([&] { ImageMan1.ImagePicture(ViewImage()); });
      err.Skip([&] { ImageMan1.SaveImage(state.WorkGifPath.toStdString()); });
      err.Skip([&] { DoEvents(); });
      err.Skip([&] { ImageMan1.ImageFile(state.WorkGifPath.toStdString()); });
      err.Skip([&] { ImageMan1.Refresh(); });
    }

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
    Platform().clipboard->SetPalette(ViewImage().palette);
    for (PictureBox* swatch : Colorsample) swatch->SetPalette(Platform().clipboard->Palette().value_or(std::vector<Rgb>{}));
    if (tail == ".gif") {
      ByteFile source(path.toStdString(), ByteFile::Mode::kRead);
      state.SourcePacked = source.ReadByteAt(kScreenPackedOffset);
      state.SourceAspect = source.ReadByteAt(kAspectRatioOffset);
      source.Close();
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
