// SPDX-License-Identifier: GPL-3.0-or-later
// File > Open Image: the imaging component loads the chosen file and brings it to 256 colours, the
// working bitmap is written and shown, the palette table is filled from it, and the window is made
// ready for the press on the background. The same open takes a file given by path (dropped on the
// window, chosen from File > Recent) and a picture pasted from the clipboard. An open that fails leaves
// the window, its working bitmap and its state as they were before it.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

#include "app/main_window.h"
#include "app/translations.h"
#include "base/conversions.h"
#include "base/error_policy.h"
#include "imagefiles/open_steps.h"

namespace vitrello {

namespace {

// The name a pasted picture goes by: in the caption, and with ".gif" as the name Save As proposes.
const char* const kPastedImage = QT_TRANSLATE_NOOP("vitrello::GIFForm", "Pasted image");

// The open's steps on the window: the working files in the program folder, the picture view, the
// working state, and the policies of the open's error record. The working bitmap that the open replaces
// is moved aside at its first write, to be put back when the open fails.
class WindowWorkspace : public OpenWorkspace {
 public:
  WindowWorkspace(GIFForm& form, ErrorRecord& err) : form_(form), err_(err) {}

  void Skip(const std::function<void()>& step) override { err_.Skip(step); }
  void Arm() override { err_.Arm(); }
  void Yield() override { form_.DoEvents(); }
  void SaveWorkingBitmap(ImagingComponent& component) override {
    KeepWorkingBitmap();
    component.SaveImage(form_.state.WorkBmpPath.toStdString());
  }
  void ShowWorkingBitmap() override {
    form_.LoadViewPicture(form_.state.WorkBmpPath);
    shown_ = true;
  }
  // The view's picture once this open has shown its working bitmap; before that the view still shows
  // the picture from before the open, which must not become the component's image.
  Image ViewImage() const override {
    if (!shown_) Raise(kErrInvalidPicture, "the opened picture is not shown");
    return form_.ViewImage();
  }
  void KeepAnimation(OpenedAnimation animation) override { form_.state.Animation = std::move(animation); }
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

  // The frames of the animated WebP of which the chosen file's load kept the first alone, for the note.
  void KeepFirstFrameOnly(std::optional<std::int32_t> frames) { firstFrameOnly_ = frames; }
  // Whether the open has begun to write the working bitmap, so that the view may show another picture.
  bool WorkingBitmapReplaced() const { return replaced_; }
  // After a failed open: the working bitmap from before it, in its place again.
  void PutBackWorkingBitmap();
  // After a successful open: the working bitmap from before it goes.
  void DropKeptWorkingBitmap();

 private:
  QString KeptPath() const { return form_.state.WorkBmpPath + ".kept"; }
  void KeepWorkingBitmap();

  GIFForm& form_;
  ErrorRecord& err_;
  bool shown_ = false;
  bool replaced_ = false;
  bool existed_ = false;
  bool kept_ = false;
  std::optional<std::int32_t> firstFrameOnly_;
};

// The Options menu and the instruction line ask for the press, saying so when only an animation's first
// frame opened (an animated WebP's, or a GIF's whose frames are too many to keep). The swatches show
// plain back colours and need no palette of their own: the clipboard, the user's, stays as it was.
void WindowWorkspace::ReadyForPress(const std::optional<MergedColors>& merged) {
  SetMenuEnabled(form_.mnuOptions, true);
  form_.Instructions->setText(GIFForm::tr("Click and select the background area of the image.") +
                              form_.FramesNote(form_.state.Animation.animation));
  if (firstFrameOnly_) {
    form_.Instructions->setText(form_.Instructions->text() +
                                GIFForm::tr("  The file is a WebP animation of %1 frames: only its first frame is "
                                            "opened and saved.")
                                    .arg(*firstFrameOnly_));
  }
  if (merged) form_.Instructions->setText(form_.Instructions->text() + GIFForm::MergedColorsNote(*merged));
}

void WindowWorkspace::KeepWorkingBitmap() {
  if (replaced_) return;
  replaced_ = true;
  existed_ = QFileInfo::exists(form_.state.WorkBmpPath);
  QFile::remove(KeptPath());
  kept_ = existed_ && QFile::rename(form_.state.WorkBmpPath, KeptPath());
}

void WindowWorkspace::PutBackWorkingBitmap() {
  if (kept_) {
    QFile::remove(form_.state.WorkBmpPath);
    QFile::rename(KeptPath(), form_.state.WorkBmpPath);
  } else if (replaced_ && !existed_) {
    QFile::remove(form_.state.WorkBmpPath);
  }
}

void WindowWorkspace::DropKeptWorkingBitmap() {
  if (kept_) QFile::remove(KeptPath());
}

// What an open changes besides the commands' state, kept so that a failed open leaves the window as it
// was: the dialog's file name (Save As's proposal, Cancel Transparency's file), the Options menu, the
// viewport with its bars, zoom and scroll, and the picture's sizes and GIF screen bytes that a save writes.
struct BeforeOpen {
  WindowSnapshot window;
  QString fileName;
  bool optionsEnabled;
  bool viewportShown;
  std::array<bool, 2> barShown;
  Zoom zoom;
  QPointF viewOffset;
  std::int16_t imageWidth;
  std::int16_t imageHeight;
  std::uint8_t sourcePacked;
  std::uint8_t sourceAspect;
};

BeforeOpen KeepBeforeOpen(const GIFForm& form) {
  return BeforeOpen{form.TakeSnapshot(),
                    form.dialogcontrol.FileName,
                    MenuEnabled(form.mnuOptions),
                    !form.Parent->isHidden(),
                    {!form.HScroll1->isHidden(), !form.VScroll1->isHidden()},
                    form.ViewZoom(),
                    form.ViewOffset(),
                    form.state.ImageWidth,
                    form.state.ImageHeight,
                    form.state.SourcePacked,
                    form.state.SourceAspect};
}

// After a failed open: everything as it was before it, the view showing the picture it showed.
void PutBack(GIFForm& form, const BeforeOpen& before, WindowWorkspace& workspace) {
  ErrorRecord err;
  err.Arm();
  const bool replaced = workspace.WorkingBitmapReplaced();
  workspace.PutBackWorkingBitmap();
  err.Skip([&] { form.RestoreSnapshot(before.window, replaced); });
  if (replaced && before.window.pictureShown) {
    err.Skip([&] { form.FitViewport(); });
    err.Skip([&] { form.RestoreView(before.zoom, before.viewOffset); });
  }
  form.Picture1->setVisible(before.window.picture1Visible);
  form.Parent->setVisible(before.viewportShown);
  form.HScroll1->setVisible(before.barShown[0]);
  form.VScroll1->setVisible(before.barShown[1]);
  form.dialogcontrol.FileName = before.fileName;
  SetMenuEnabled(form.mnuOptions, before.optionsEnabled);
  form.state.ImageWidth = before.imageWidth;
  form.state.ImageHeight = before.imageHeight;
  form.state.SourcePacked = before.sourcePacked;
  form.state.SourceAspect = before.sourceAspect;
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

// "Cannot open file." with the file's name and the reason on the lines below it.
QString CannotOpenMessage(const QString& name, const RuntimeError& error) {
  return GIFForm::tr("Cannot open file.") + "\r\n" + name + "\r\n" + ErrorReason(error, name.toStdString());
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

// The file to open: chosen in the Open dialog (a cancel raises 32755), the start-up file without a
// dialog, a file given by path, or for a pasted picture the name Save As will propose; then the
// viewport is hidden and the File menu disabled.
void ChooseFileToOpen(GIFForm& form, const std::optional<QString>& given, bool pasted) {
  CommonDialog& dialog = form.dialogcontrol;
  WorkingState& state = form.state;
  dialog.CancelError = true;
  dialog.FileName = state.OpenPattern;
  dialog.Filter = state.OpenFilter;
  dialog.InitDir = form.LastFolder();
  if (pasted) {
    const QString folder = form.LastFolder().isEmpty() ? QDir::homePath() : form.LastFolder();
    dialog.FileName = QDir(folder).filePath(GIFForm::tr(kPastedImage) + ".gif");
  } else if (given) {
    dialog.FileName = *given;
  } else if (state.StartupFile.isEmpty()) {
    dialog.ShowOpen();
  } else {
    dialog.FileName = QString::fromStdString(std::string(TrimSpaces(state.StartupFile.toStdString())));
    state.StartupFile.clear();
  }
  form.Parent->hide();
  SetMenuEnabled(form.mnuFile, false);
}

// The pasted picture's size when it is too large to open.
std::optional<PictureSize> TooLargeToOpen(const Image& picture) {
  const PictureSize size{picture.width, picture.height};
  if (PictureSizeOpens(size)) return std::nullopt;
  return size;
}

// The component loads the chosen file, or takes the pasted picture, under the "skip and go on" policy;
// `name` becomes the path, or "Pasted image". When that records an error, the load has failed: the
// pointer and the File menu come back, and the message that says why is returned (none when the load
// worked).
std::optional<QString> LoadChosen(GIFForm& form, ErrorRecord& err, const Image* pasted, QString& name) {
  std::optional<PictureSize> refused;
  err.Arm();
  err.Skip([&] { name = pasted ? GIFForm::tr(kPastedImage) : form.dialogcontrol.FileName; });
  err.Skip([&] { form.SetHourglass(); });
  err.Skip([&] {
    if (!pasted) {
      form.ImageMan1.ImageFile(name.toStdString());
    } else if ((refused = TooLargeToOpen(*pasted))) {
      Raise(kErrInvalidPicture, PictureSizeLimitText(*refused));
    } else {
      form.ImageMan1.PasteClipboard(*pasted);
    }
  });
  err.Skip([&] { form.repaint(); });
  if (!err.Recorded()) return std::nullopt;
  err.Skip([&] { form.SetNormalPointer(); });
  err.Skip([&] { SetMenuEnabled(form.mnuFile, true); });
  if (!refused) refused = pasted ? std::nullopt : form.ImageMan1.RefusedSize();
  if (refused) return TooLargeToOpenMessage(*refused);
  return CannotOpenMessage(name, *err.Error());
}

}  // namespace

QString GIFForm::FramesNote(const Animation& animation) {
  if (!animation.IsAnimated()) return QString();
  if (!animation.KeepsFrames()) {
    return tr("  This animation has %1 frames, more than can be kept together: only the first is shown and saved.")
        .arg(animation.frameCount);
  }
  return tr("  This animation has %1 frames: the press picks the background on the first, and a GIF save makes it "
            "transparent in every frame.")
      .arg(animation.frameCount);
}


void GIFForm::submenuopenClick() { OpenImage(OpenSource{}); }

void GIFForm::NewPictureShown(const std::optional<QString>& file) {
  history_.Clear();
  savedPath_.reset();
  if (file) RememberOpened(*file);
}

void GIFForm::OpenFile(const QString& path) {
  if (commandsRunning_ > 0 || OpenRunning()) return;
  OpenImage(OpenSource{path, std::nullopt});
}

void GIFForm::OpenImage(const OpenSource& source) {
  ErrorRecord err;
  ImageMan1.IoMode(1);
  const BeforeOpen before = KeepBeforeOpen(*this);
  // The frames of the picture shown before the open, which come back unless the open succeeds.
  OpenedAnimation animationBefore = std::move(state.Animation);
  state.Animation = {};
  ResetForOpen(*this);
  WindowWorkspace workspace(*this, err);
  const Image* pasted = source.pasted ? &*source.pasted : nullptr;
  QString path;
  std::optional<QString> loadFailure;

  err.Arm();
  Outcome outcome = RunToEndBlock(err, [&] {
    ChooseFileToOpen(*this, source.file, pasted != nullptr);
    if ((loadFailure = LoadChosen(*this, err, pasted, path))) return StepsEnd::kEndRoutine;
    // More than 256 colours are reduced; fewer take the displayed picture's full palette through the
    // view and the working GIF, failures there skipped without a word. Then the working bitmap is
    // written and shown, the palette table filled and the window made ready for the press. An entry is
    // kept free for the connected choice when it is set by hand; Automatic's needs one only at the save.
    // The load of the working GIF resets the component's FirstFrameOnly, so the workspace keeps it now.
    workspace.KeepFirstFrameOnly(ImageMan1.FirstFrameOnly());
    OpenForPress(ImageMan1, path.toStdString(), workspace,
                 state.SimilarColors.connected && !state.AutomaticSimilarColors);
    SetCaption(state.AppTitle + "  " + path);
    FitViewport();
    mnuSaveAS->setEnabled(true);
    return StepsEnd::kRanThrough;
  });
  if (outcome != Outcome::kDone) state.Animation = std::move(animationBefore);
  if (outcome == Outcome::kEnded) {
    PutBack(*this, before, workspace);
    MsgBox(*loadFailure, kExclamation);
    return;
  }

  SetNormalPointer();
  SetMenuEnabled(mnuFile, true);
  if (outcome == Outcome::kDone) {
    workspace.DropKeptWorkingBitmap();
    NewPictureShown(pasted ? std::nullopt : std::optional<QString>(path));
  } else if (err.Number() == kErrDialogCancel) {
    // The resets stay, and Undo brings back what they changed.
    SetCaption(state.AppTitle);
    if (!(TakeSnapshot() == before.window)) history_.Record(before.window, history_.Mark());
  } else {
    PutBack(*this, before, workspace);
    ShowError(err);
  }
  EditMenuFollows();
}

}  // namespace vitrello
