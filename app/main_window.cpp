// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's life: construction, start-up (its place beside other windows, its minimum size),
// activation, resizing, the end; and the platform helpers that the handlers use (message boxes, the
// yield, the mouse pointer).
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QScrollBar>
#include <algorithm>

#include "app/program_icon.h"
#include "app/translations.h"
#include "app/work_folder.h"
#include "base/conversions.h"
#include "base/error_policy.h"

namespace vitrello {

namespace {

const QString kDefaultMessageTitle = "Vitrello";

}  // namespace

void SetMenuEnabled(QMenu* menu, bool enabled) {
  menu->menuAction()->setEnabled(enabled);
  menu->setEnabled(enabled);
}

bool MenuEnabled(const QMenu* menu) { return menu->menuAction()->isEnabled(); }

GIFForm::GIFForm(const Services& services, const ProcessInfo& process, QWidget* parent)
    : QMainWindow(parent), dialogcontrol(services.dialogs), services_(services), process_(process) {
  if (!services_.settings) services_.settings = &sessionSettings_;
  twips_.SetScale(services_.display->TwipsPerPixelX(), services_.display->TwipsPerPixelY());
  setWindowIcon(ProgramIcon());
  setAttribute(Qt::WA_QuitOnClose, true);
  BuildControls();
  BuildMenus();
  ConnectHandlers();
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(f1, &QShortcut::activated, this, &GIFForm::HelpKey);
  FormLoad();
}

GIFForm::~GIFForm() = default;

void GIFForm::FormLoad() {
  const Display& display = *services_.display;
  setGeometry(twips_.ToPixelsX(720), twips_.ToPixelsY(360),
              twips_.ToPixelsX(display.ScreenWidthTwips() - 2160),
              twips_.ToPixelsY(display.ScreenHeightTwips() - 1080));
  // The size the window had when it last closed, as far as the screen holds it.
  if (const QSize remembered = RememberedWindowSize(); remembered.isValid()) {
    resize(std::min(remembered.width(), twips_.ToPixelsX(display.ScreenWidthTwips() - 720)),
           std::min(remembered.height(), twips_.ToPixelsY(display.ScreenHeightTwips() - 360)));
  }
  Line1->SetX2(WindowWidth());
  twips_.SetWidth(Comments, WindowWidth() - twips_.Left(Comments) - 240);
  // On screens wider or taller than about 2,300 pixels the maximum no longer fits 16 bits: it is held
  // at 32767 twips.
  state.ViewMaxWidth = ToInt16Held(WindowWidth() - twips_.Left(Parent) - 600);
  state.ViewMaxHeight = ToInt16Held(WindowHeight() - twips_.Top(Parent) - 1440);
  viewportMaxWidth_ = state.ViewMaxWidth;
  viewportMaxHeight_ = state.ViewMaxHeight;
  startViewport_ = QSizeF(WindowWidth() - twips_.Left(Parent) - 600, WindowHeight() - twips_.Top(Parent) - 1440);
  startSize_ = size();
  twips_.Place(Picture1, 0, 0, twips_.Width(Parent), twips_.Height(Parent));
  Picture1->raise();
  twips_.SetLeft(Yellowbox, 120);
  state.AppTitle = "Vitrello v4.2";
  state.AppDate = "(11-May-97)";
  QPushButton* neighbour = Backgroundbutton[1];
  twips_.Place(Colorsample[1], twips_.Left(neighbour) + 60, twips_.Top(neighbour) + 60,
               twips_.Width(neighbour) - 108, twips_.Height(neighbour) - 105);
  state.AppFolder = process_.folder.endsWith('/') ? process_.folder : process_.folder + '/';
  state.HelpFile = state.AppFolder + process_.exeName + ".hlp";
  state.PixelStepX = ToInt16Held(display.TwipsPerPixelX());
  state.TranspIndex = kNoTranspIndex;
  QString workFolder = ClaimWorkFolder(state.AppFolder, process_.cacheFolder, this);
  PlaceBesideOtherWindows(workFolder);
  state.WorkBmpPath = workFolder + "TEMP.BMP";
  state.WorkGifPath = workFolder + "TEMP.GIF";
  Instructions->setText(tr("Open an image file from the File menu."));
  twips_.SetLeft(Thebutton[2], twips_.Left(Thebutton[1]) + twips_.Width(Thebutton[1]));
  twips_.SetLeft(Thebutton[3], twips_.Left(Thebutton[2]) + twips_.Width(Thebutton[2]));
  for (int i : {1, 2, 3}) twips_.SetTop(Thebutton[i], 15);
  // The captions name each kind's classic pattern; the patterns list every ending the kind has (the
  // dialogs add the upper-case ones).
  //: The kinds of file in the open and save dialogs' filter; a caption holds no "(" and no "|".
  state.OpenFilter = tr("GIF 87a and 89a Files") + "(*.gif)|*.gif|" + tr("Bitmap Files") + "(*.bmp)|*.bmp|" +
                     tr("JPEG Files") + "(*.jpg)|*.jpg;*.jpeg;*.jpe|" + tr("TIFF Files") + "(*.tif)|*.tif;*.tiff|" +
                     tr("PCX Files") + "(*.pcx)|*.pcx|" + tr("PNG Files") + "(*.png)|*.png|" + tr("WebP Files") +
                     "(*.webp)|*.webp";
  state.OpenPattern = "*.bmp;*.gif;*.jpg;*.jpeg;*.jpe;*.tif;*.tiff;*.pcx;*.png;*.webp";
  SetMinimumWindowSize();
  DoEvents();
  SetCaption(state.AppTitle);
  if (!process_.commandLine.isEmpty()) state.StartupFile = process_.commandLine;
}

void GIFForm::FormActivate() {
  if (state.StartupFile.isEmpty()) return;
  ErrorRecord err;
  err.Arm();
  err.Skip([&] { submenuopenClick(); });
}

void GIFForm::FormResize() {
  ErrorRecord err;
  err.Arm();
  err.Skip([&] { Line1->SetX2(WindowWidth()); });
  err.Skip([&] { twips_.SetWidth(Comments, WindowWidth() - twips_.Left(Comments)); });
  err.Skip([&] { twips_.SetWidth(Instructions, WindowWidth() - twips_.Left(Instructions) - 200); });
  err.Skip([&] { FollowWindowSize(); });
}

// A window started while others run opens down and to the right of the first, one or two steps, so that
// it never lies exactly on another and stays within the screen's margins that start-up leaves.
void GIFForm::PlaceBesideOtherWindows(const QString& workFolder) {
  const int others = WindowsWithOwnFolders(workFolder, process_.cacheFolder);
  if (others == 0) return;
  constexpr double kStep = 360;  // twips
  const double offset = kStep * ((others - 1) % 2 + 1);
  move(x() + twips_.ToPixelsX(offset), y() + twips_.ToPixelsY(offset));
}

// Small enough for any screen the window starts on, large enough that the Background frame and the
// detail panel show whole, with room for the viewport and its bars.
void GIFForm::SetMinimumWindowSize() {
  constexpr double kMargin = 120;  // twips
  auto right = [this](const QWidget* w) { return twips_.Left(w) + twips_.Width(w); };
  auto bottom = [this](const QWidget* w) { return twips_.Top(w) + twips_.Height(w); };
  const double width = std::max(right(Frame2), right(Frame1));
  const double height = std::max(bottom(Frame1), bottom(Frame2));
  setMinimumSize(std::min(twips_.ToPixelsX(width + kMargin), this->width()),
                 std::min(twips_.ToPixelsY(height + kMargin) + menuBar()->sizeHint().height(), this->height()));
}

void GIFForm::mnuExitClick() { close(); }

double GIFForm::WindowWidth() const { return frameGeometry().width() * twips_.PerPixelX(); }

double GIFForm::WindowHeight() const { return frameGeometry().height() * twips_.PerPixelY(); }

int GIFForm::MsgBox(const QString& text, int style, const QString& title) {
  return services_.messages->Show(text, style, title.isEmpty() ? kDefaultMessageTitle : title);
}

void GIFForm::ShowError(const ErrorRecord& err, int style, const QString& suffix) {
  if (err.Recorded()) MsgBox(ErrorMessage(*err.Error()) + suffix, style);
}

void GIFForm::DoEvents() { QCoreApplication::processEvents(); }

void GIFForm::SetHourglass() {
  if (hourglass_) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  hourglass_ = true;
}

void GIFForm::SetNormalPointer() {
  if (!hourglass_) return;
  QApplication::restoreOverrideCursor();
  hourglass_ = false;
}

// On a screen of another scale, the toolbar's pictures are drawn again for it.
bool GIFForm::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  if (event->type() == QEvent::ScreenChangeInternal) DrawToolbarPictures();
  return handled;
}

void GIFForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void GIFForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void GIFForm::closeEvent(QCloseEvent* event) {
  // Every window of the program goes with the main window.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != this && window->isVisible()) window->close();
  }
  SetNormalPointer();
  RememberWindowSize();
  event->accept();
}

}  // namespace vitrello
