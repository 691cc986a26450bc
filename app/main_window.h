// SPDX-License-Identifier: GPL-3.0-or-later
// GIFForm, the main window: every control under its own name, the menus, the working state, the
// imaging component and the file dialog. Its handlers are spread by concern: start-up and the window's
// own events in main_window.cpp, the controls and menus in main_window_controls.cpp, the picture view
// in picture_view.cpp, its zoom, wheel and View menu in picture_zoom.cpp and its keyboard cross-hair in
// picture_keys.cpp, hints and the detail panel in hints.cpp, the toolbar in toolbar.cpp, help in
// help.cpp, what is kept between runs (recent files, the last folder, the window's size) in
// remembered.cpp, the undo history's snapshots in window_snapshot.cpp, and the commands (open, paste,
// save, cancel transparency, background selection and replacement, similar colours, smooth edges, undo
// and redo, copy, the zoom commands) in commands/, one file each.
#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QSizeF>
#include <array>
#include <cstdint>
#include <optional>

#include "app/common_dialog.h"
#include "app/controls.h"
#include "app/services.h"
#include "app/similar_colors_dialog.h"
#include "app/support_window.h"
#include "app/undo_history.h"
#include "app/working_state.h"
#include "base/error_policy.h"
#include "imagefiles/imaging_component.h"
#include "transparency/transparent_pixels.h"

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;
class QWheelEvent;

namespace vitrello {

class GIFForm : public QMainWindow {
  Q_OBJECT

 public:
  GIFForm(const Services& services, const ProcessInfo& process, QWidget* parent = nullptr);
  ~GIFForm() override;

  // The window's own events.
  void FormLoad();
  void FormActivate();
  void FormResize();
  void mnuExitClick();

  // Picture view (picture_view.cpp).
  void LoadViewPicture(const QString& path);
  std::int32_t ViewPointColor(double x, double y) const;
  Image ViewImage() const;
  bool ViewHasPicture() const;
  void ClearViewPicture();
  void FitViewport();
  void HScroll1Change();
  void VScroll1Change();
  // Twips the picture moves for one unit of a bar's value: 1 unless the picture exceeds the viewport
  // by more than 32767 twips in that direction.
  int HScrollTwipsPerStep() const { return hScrollTwips_; }
  int VScrollTwipsPerStep() const { return vScrollTwips_; }

  // The view's zoom (picture_zoom.cpp): 1:1 after each open; it changes what is drawn only, never the
  // working bitmap, the twips that the press and the background buttons read, or a saved byte.
  Zoom ViewZoom() const { return zoom_; }
  // Shows the picture at `zoom`, the picture's point at `anchor` (screen pixels in the viewport) staying
  // where it is; without an anchor, the viewport's centre (the cross-hair while it shows). Nothing
  // happens while no picture is shown.
  void SetViewZoom(Zoom zoom, QPointF anchor);
  void SetViewZoom(Zoom zoom);
  // How far the picture is scrolled, in twips.
  QPointF ViewOffset() const;
  // The picture shown again at `zoom`, scrolled by `offset` twips, as a failed open leaves the view.
  void RestoreView(Zoom zoom, QPointF offset);
  // The largest viewport that the window's size gives now, in twips: start-up's maximum (ViewMaxWidth,
  // ViewMaxHeight) until the window is first shown or resized; then start-up's figures, no longer held
  // at 32767 twips, grown or shrunk as far as the window has been since.
  double ViewportMaxWidth() const { return viewportMaxWidth_; }
  double ViewportMaxHeight() const { return viewportMaxHeight_; }

  // Commands.
  void submenuopenClick();                                          // commands/open_image.cpp
  // Opens the file at path as File > Open Image does, without the dialog (a dropped file, File >
  // Recent); nothing while an open is loading.
  void OpenFile(const QString& path);
  void mnuPasteClick();                                             // commands/paste_image.cpp
  void mnuSaveASClick();                                            // commands/save_as.cpp
  void mnuSaveClick();
  void mnuDeleteTransClick();                                       // commands/cancel_transparency.cpp
  void Picture1MouseDown(int button, int shift, double x, double y);  // commands/background_selection.cpp
  void BackgroundbuttonClick(int index);                            // commands/background_replacement.cpp
  void ColorsampleClick(int index);
  void mnuDetailClick();                                            // hints.cpp
  void Command1Click();
  void mnuSimilarColorsClick();                                     // commands/similar_colors.cpp
  void mnuShowTransparencyClick();
  void mnuSmoothEdgesClick();                                       // commands/smooth_edges.cpp
  void mnuZoomInClick();                                            // commands/zoom_in.cpp
  void mnuZoomOutClick();                                           // commands/zoom_out.cpp
  void mnuActualSizeClick();                                        // commands/actual_size.cpp
  void mnuFitToWindowClick();                                       // commands/fit_to_window.cpp
  void mnuOnlineHelpClick();                                        // help.cpp
  void mnuTechInfoClick();
  void mnuTechSupportClick();
  void mnuUndoClick();                                              // commands/undo_redo.cpp
  void mnuRedoClick();
  void mnuCopyClick();                                              // commands/copy_image.cpp
  void ThebuttonMouseDown(int index);                               // toolbar.cpp
  void ThebuttonClick(int index);
  void ThebuttonMouseMove(int index);

  // The platform, as the handlers use it.
  int MsgBox(const QString& text, int style = kOkOnly, const QString& title = {});
  // An end block's report of the error its routine recorded: the error's text, then `suffix`.
  void ShowError(const ErrorRecord& err, int style = kOkOnly, const QString& suffix = {});
  void DoEvents();
  void SetHourglass();
  void SetNormalPointer();
  const TwipsLayout& Twips() const { return twips_; }
  // The window's outer size in twips.
  double WindowWidth() const;
  double WindowHeight() const;
  // The window caption, as the commands set it; the title shows it with the zoom after it while the
  // picture is shown at another zoom than 1:1.
  void SetCaption(const QString& caption);
  QString Caption() const { return caption_; }
  Services& Platform() { return services_; }
  const ProcessInfo& Process() const { return process_; }

  WorkingState state;
  ImagingComponent ImageMan1;
  CommonDialog dialogcontrol;

  // Controls on the window.
  QLabel* Comments = nullptr;
  ControlArray<QLabel> Thebutton;  // 1-3 shown, 21-23 and 41-43 the stores of their pictures
  LineControl* Line1 = nullptr;
  QLabel* Yellowbox = nullptr;
  QLabel* Instructions = nullptr;
  QGroupBox* Frame1 = nullptr;
  QWidget* Parent = nullptr;
  PictureBox* Picture1 = nullptr;
  QScrollBar* HScroll1 = nullptr;
  QScrollBar* VScroll1 = nullptr;
  PictureBox* Frame2 = nullptr;
  // Inside Frame1.
  QLabel* Label2 = nullptr;
  std::array<PictureBox*, 2> Colorsample{};
  QLabel* Backgroundbox = nullptr;
  QLabel* Label1 = nullptr;
  std::array<QPushButton*, 4> Backgroundbutton{};
  // Inside Frame2, the detail panel.
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;
  std::array<QLabel*, 2> Clrlong{};
  std::array<QLabel*, 2> Colorindex{};
  std::array<QLabel*, 3> RGB1{};
  std::array<QLabel*, 3> RGB2{};
  QPushButton* Command1 = nullptr;

  // Menus.
  QMenu* mnuFile = nullptr;
  QAction* submenuopen = nullptr;
  QMenu* mnuRecent = nullptr;    // the last files opened, newest first
  QAction* mnuSave = nullptr;    // under the last Save As name of this picture, else as Save As
  QAction* mnuSaveAS = nullptr;
  QAction* mnudash = nullptr;
  QAction* mnuExit = nullptr;
  QMenu* mnuEdit = nullptr;
  QAction* mnuUndo = nullptr;
  QAction* mnuRedo = nullptr;
  QAction* mnuCopy = nullptr;
  QAction* mnuPaste = nullptr;
  QMenu* mnuOptions = nullptr;
  QAction* mnuDeleteTrans = nullptr;
  QAction* mnuDetail = nullptr;
  QAction* mnuSimilarColors = nullptr;
  QAction* mnuShowTransparency = nullptr;  // checked while the view shows what the save makes transparent
  QAction* mnuSmoothEdges = nullptr;       // checked while Save As writes a PNG with smooth edges
  QMenu* mnuView = nullptr;
  QAction* mnuZoomIn = nullptr;
  QAction* mnuZoomOut = nullptr;
  QAction* mnuActualSize = nullptr;
  QAction* mnuFitToWindow = nullptr;
  QMenu* mnuHelp = nullptr;
  QAction* mnuOnlineHelp = nullptr;
  QAction* mnuTechInfo = nullptr;
  QAction* mnuTechSupport = nullptr;

  // The Technical Support window while it is open.
  Support* SupportWindow() const { return support_; }
  // What the F1 key does anywhere in the program: the help viewer opens the help file.
  void HelpKey();

  // The picture that Picture1 shows, as the engine holds it.
  const Image& ShownPicture() const { return shownPicture_; }

  // The Similar Colors dialog while it is open (commands/similar_colors.cpp).
  SimilarColorsDialog* SimilarColorsWindow() const { return similarColors_; }
  // The pixel of the last press on the picture (ClickX and ClickY).
  PixelPoint PressedPixel() const;
  // While Show Transparency is checked, checkers the pixels that Save As would make transparent now;
  // otherwise, or with no background chosen, none.
  void ShowTransparencyPreview();
  // The Similar Colors choices that Save As and the preview apply: the dialog's, or with Automatic those
  // found from the shown picture for the pressed pixel.
  SimilarColors SavedSimilarColors() const;
  // With Automatic and a chosen background, the instruction line's sentence on what was chosen; else
  // empty.
  QString AutomaticChoiceNote(const SimilarColors& chosen) const;
  // The instruction line after a press that chose the background (commands/background_selection.cpp).
  QString SaveQuestionInstructions() const;
  // The instruction line's sentence on two colours merged to keep a palette entry free.
  static QString MergedColorsNote(const MergedColors& merged);
  // The instruction line after Save As wrote a PNG file at path (commands/smooth_edges.cpp).
  QString SavedPngInstructions(const QString& path, bool backgroundChosen) const;
  // The instruction line's sentence after an open on the frames of an animation; empty for a still
  // picture (commands/open_image.cpp).
  static QString FramesNote(const Animation& animation);
  // Its sentence after a save to path that keeps only the first of an animation's frames; empty when
  // the save keeps them all or the picture is still (commands/save_as.cpp).
  static QString SavedFramesNote(const QString& path, const OpenedAnimation& opened);

  // What the commands change, taken from the controls and given back to them (window_snapshot.cpp).
  // RestoreSnapshot reloads the view when the colour table changes, when the view is empty, or when
  // viewReplaced says the view shows another picture; raises when the working bitmap cannot be written
  // or read.
  WindowSnapshot TakeSnapshot() const;
  void RestoreSnapshot(const WindowSnapshot& snapshot, bool viewReplaced = false);
  const UndoHistory& History() const { return history_; }
  // The last files opened (File > Recent), newest first; the folder of the last file opened or saved,
  // empty when none is remembered or it is gone.
  QStringList RecentFiles() const;                                  // remembered.cpp
  QString LastFolder() const;

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;  // main_window_events.cpp
  void dropEvent(QDropEvent* event) override;

 private:
  // One command's step of the undo history: the window's state when the command starts, recorded when
  // it ends if the command changed it. While a command runs, Undo and Redo wait (a yield may let one in).
  class UndoStep {
   public:
    explicit UndoStep(GIFForm& form);
    ~UndoStep();
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;

   private:
    GIFForm& form_;
    WindowSnapshot before_;
    std::size_t mark_;
  };

  // What an open opens: the file chosen in the Open dialog or named on the command line (no file and no
  // picture), a file given by path, or a picture pasted from the clipboard.
  struct OpenSource {
    std::optional<QString> file;
    std::optional<Image> pasted;
  };
  void OpenImage(const OpenSource& source);  // commands/open_image.cpp
  // After an open that succeeded: a new picture has no history and no name saved under yet; the file it
  // came from, if any, is remembered.
  void NewPictureShown(const std::optional<QString>& file);
  // The Save As command, to the file the dialog names or, for Ctrl+S, to `target` (commands/save_as.cpp).
  void SaveAs(const std::optional<QString>& target);
  // Undo, Redo and Copy enabled as the history and the view allow.
  void EditMenuFollows();
  // Whether an open is loading (the File menu is disabled for its time): no other open, paste, undo or
  // redo may start then.
  bool OpenRunning() const;
  // Remembered between runs (remembered.cpp): a file opened, a folder used, the window's size.
  void RememberOpened(const QString& path);
  void RememberFolderOf(const QString& path);
  void ForgetRecent(const QString& path);
  void FillRecentMenu();
  void RememberWindowSize();
  QSize RememberedWindowSize() const;

  void BuildControls();        // main_window_controls.cpp
  void BuildToolbar();
  void BuildInstructionLines();
  void BuildBackgroundFrame();
  void BuildPictureView();
  void BuildDetailPanel();
  void BuildMenus();           // main_window_controls.cpp
  void BuildRecentAndSave();
  void BuildEditMenu();
  QAction* MenuItem(QMenu* menu, const QString& caption, void (GIFForm::*command)(),
                    const QKeySequence& shortcut = {});
  void ConnectHandlers();      // main_window_events.cpp
  void WatchMouse(QWidget* widget);
  bool MousePressed(QObject* watched, QMouseEvent* event);
  bool MouseReleased(QObject* watched, QMouseEvent* event);
  void MouseMoved(QObject* watched, QPointF globalPosition);  // hints.cpp
  void DrawToolbarPictures();  // toolbar.cpp
  void PlaceBesideOtherWindows(const QString& workFolder);  // main_window.cpp
  void SetMinimumWindowSize();

  // The picture view at its zoom (picture_view.cpp, picture_zoom.cpp, picture_keys.cpp).
  bool PictureShown() const;
  void ShowAtZoom(Zoom zoom);
  void LayOutViewport(QPointF offset);
  void ScrollViewBy(QPointF screenPixels);
  void FollowWindowSize();
  void ShowCaption();
  void BuildViewMenu();
  bool ViewWheel(QObject* watched, QWheelEvent* event);
  bool Picture1KeyDown(QKeyEvent* event);
  void MoveCrossHair(QPoint by);
  void PressAtCrossHair();
  void ScrollToPixel(QPoint pixel);

  SessionSettings sessionSettings_;  // the settings of a window given none
  Services services_;
  ProcessInfo process_;
  TwipsLayout twips_;
  QWidget* client_ = nullptr;
  Image shownPicture_;
  QPointer<Support> support_;
  QPointer<SimilarColorsDialog> similarColors_;
  // The automatic choices last found, and the picture and pixel they were found for.
  struct AutomaticChoice {
    Image picture;
    PixelPoint pressed;
    SimilarColors chosen;
  };
  mutable std::optional<AutomaticChoice> automaticChoice_;
  bool hourglass_ = false;
  int hScrollTwips_ = 1;
  int vScrollTwips_ = 1;
  UndoHistory history_;
  int commandsRunning_ = 0;            // UndoSteps open now
  std::optional<QString> savedPath_;   // the last Save As name of the picture shown, for Ctrl+S
  QString caption_;
  Zoom zoom_ = kActualSize;
  double viewportMaxWidth_ = 0;   // the viewport's largest size now, twips
  double viewportMaxHeight_ = 0;
  QSizeF startViewport_;          // start-up's largest viewport, twips, not held within 16 bits
  QSize startSize_;               // the window's size (pixels, without its frame) at start-up
  int wheelZoomRemainder_ = 0;  // eighths of a degree turned with Ctrl held, short of a notch
};

// Enables or disables a whole menu, its items' shortcuts included.
void SetMenuEnabled(QMenu* menu, bool enabled);
bool MenuEnabled(const QMenu* menu);

}  // namespace vitrello
