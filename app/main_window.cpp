// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's life: construction, start-up, activation, resizing, the end; and the platform
// helpers that the handlers use (message boxes, the yield, the mouse pointer).
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QScrollBar>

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
  Line1->SetX2(WindowWidth());
  twips_.SetWidth(Comments, WindowWidth() - twips_.Left(Comments) - 240);
  // On screens wider or taller than about 2,300 pixels the maximum no longer fits 16 bits: it is held
  // at 32767 twips.
  state.ViewMaxWidth = ToInt16Held(WindowWidth() - twips_.Left(Parent) - 600);
  state.ViewMaxHeight = ToInt16Held(WindowHeight() - twips_.Top(Parent) - 1440);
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
  state.WorkBmpPath = workFolder + "TEMP.BMP";
  state.WorkGifPath = workFolder + "TEMP.GIF";
  Instructions->setText(tr("Open an image file from the File menu."));
  twips_.SetLeft(Thebutton[2], twips_.Left(Thebutton[1]) + twips_.Width(Thebutton[1]));
  twips_.SetLeft(Thebutton[3], twips_.Left(Thebutton[2]) + twips_.Width(Thebutton[2]));
  for (int i : {1, 2, 3}) twips_.SetTop(Thebutton[i], 15);
  //: The kinds of file in the open and save dialogs' filter; a caption holds no "(" and no "|".
  state.OpenFilter = tr("GIF 87a and 89a Files") + "(*.gif)|*.gif|" + tr("Bitmap Files") + "(*.bmp)|*.bmp|" +
                     tr("JPEG Files") + "(*.jpg)|*.jpg|" + tr("TIFF Files") + "(*.tif)|*.tif|" + tr("PCX Files") +
                     "(*.pcx)|*.pcx|" + tr("PNG Files") + "(*.png)|*.png|" + tr("WebP Files") +
                     "(*.webp)|*.webp";
  state.OpenPattern = "*.bmp;*.gif;*.jpg;*.tif;*.pcx;*.png;*.webp";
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
  event->accept();
}

}  // namespace vitrello
