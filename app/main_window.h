// SPDX-License-Identifier: GPL-3.0-or-later
// GIFForm, the main window: every control under its own name, the menus, the working state, the
// imaging component and the file dialog. Its handlers are spread by concern: start-up and the window's
// own events in main_window.cpp, the controls and menus in main_window_controls.cpp, the picture view
// in picture_view.cpp, its zoom, wheel and View menu in picture_zoom.cpp and its keyboard cross-hair in
// picture_keys.cpp, hints and the detail panel in hints.cpp, the toolbar in toolbar.cpp, help in
// help.cpp, and the commands (open, save, cancel transparency, background selection and replacement,
// similar colours, smooth edges, the zoom commands) in commands/, one file each.
#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <array>
#include <cstdint>

#include "app/common_dialog.h"
#include "app/controls.h"
#include "app/services.h"
#include "app/similar_colors_dialog.h"
#include "app/support_window.h"
#include "app/working_state.h"
#include "base/error_policy.h"
#include "imagefiles/imaging_component.h"
#include "transparency/transparent_pixels.h"

class QAction;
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
  // The largest viewport that the window's size gives now, in twips: start-up's maximum (ViewMaxWidth,
  // ViewMaxHeight) until the window is first shown or resized; then start-up's figures, no longer held
  // at 32767 twips, grown or shrunk as far as the window has been since.
  double ViewportMaxWidth() const { return viewportMaxWidth_; }
  double ViewportMaxHeight() const { return viewportMaxHeight_; }

  // Commands.
  void submenuopenClick();                                          // commands/open_image.cpp
  void mnuSaveASClick();                                            // commands/save_as.cpp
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
  QAction* mnuSaveAS = nullptr;
  QAction* mnudash = nullptr;
  QAction* mnuExit = nullptr;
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
  // The instruction line's sentence on two colours merged to keep a palette entry free.
  static QString MergedColorsNote(const MergedColors& merged);
  // The instruction line after Save As wrote a PNG file at path (commands/smooth_edges.cpp).
  QString SavedPngInstructions(const QString& path, bool backgroundChosen) const;

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();        // main_window_controls.cpp
  void BuildToolbar();
  void BuildInstructionLines();
  void BuildBackgroundFrame();
  void BuildPictureView();
  void BuildDetailPanel();
  void BuildMenus();           // main_window_controls.cpp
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
  QPointF ViewOffset() const;
  void ScrollViewBy(QPointF screenPixels);
  void FollowWindowSize();
  void ShowCaption();
  void BuildViewMenu();
  bool ViewWheel(QObject* watched, QWheelEvent* event);
  bool Picture1KeyDown(QKeyEvent* event);
  void MoveCrossHair(QPoint by);
  void PressAtCrossHair();
  void ScrollToPixel(QPoint pixel);

  Services services_;
  ProcessInfo process_;
  TwipsLayout twips_;
  QWidget* client_ = nullptr;
  Image shownPicture_;
  QPointer<Support> support_;
  QPointer<SimilarColorsDialog> similarColors_;
  bool hourglass_ = false;
  int hScrollTwips_ = 1;
  int vScrollTwips_ = 1;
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
