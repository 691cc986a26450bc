// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls at their design places (twips), their captions, fonts and colours, and the
// menu bar with its captions, shortcuts and start-up enabling.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>

#include "app/main_window.h"
#include "app/window_fonts.h"

namespace vitrello {

namespace {

const QColor kLightGrey(192, 192, 192);
const QColor kPaleYellow(255, 255, 128);
const QColor kNavy(0, 0, 128);
const QColor kCyan(0, 255, 255);

void SetTextColor(QWidget* widget, QColor color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::ButtonText, color);
  widget->setPalette(palette);
}

void SetBackground(QWidget* widget, QColor color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// A label that draws no background of its own.
QLabel* TransparentLabel(QWidget* parent, const QString& caption, bool regular) {
  auto* label = new QLabel(caption, parent);
  label->setFont(regular ? RegularFont() : WindowFont());
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// A value label of the detail panel: single border, the system's window background.
QLabel* ValueLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(WindowFont());
  label->setTextFormat(Qt::PlainText);
  label->setFrameShape(QFrame::Box);
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Base));
  label->setPalette(palette);
  return label;
}

}  // namespace

void GIFForm::BuildControls() {
  client_ = new QWidget(this);
  SetBackground(client_, kLightGrey);
  client_->setFont(WindowFont());
  setCentralWidget(client_);

  BuildToolbar();
  BuildInstructionLines();
  BuildBackgroundFrame();
  BuildPictureView();
  BuildDetailPanel();
  Yellowbox->raise();  // the tooltip lies over the instruction line
}

// The hint line, the toolbar's images (1-3 shown, the others the stores of their pictures) and the rule
// under them.
void GIFForm::BuildToolbar() {
  Comments = TransparentLabel(client_, QString(), true);
  twips_.Place(Comments, 1260, 60, 7575, 285);

  for (int index : {1, 2, 3, 21, 22, 23, 41, 42, 43}) {
    auto* image = new QLabel(client_);
    Thebutton.Add(index, image);
    twips_.Place(image, index <= 3 ? 360.0 * (index - 1) : 0.0, index <= 3 ? 15.0 : 0.0, 360, 330);
    image->setVisible(index <= 3);
  }
  DrawToolbarPictures();

  Line1 = new LineControl(client_, twips_, 0, 390, 10500);
}

// The tooltip and the instruction line.
void GIFForm::BuildInstructionLines() {
  Yellowbox = new QLabel(client_);
  Yellowbox->setFont(RegularFont());
  Yellowbox->setAlignment(Qt::AlignCenter);
  Yellowbox->setFrameShape(QFrame::Box);
  SetBackground(Yellowbox, kPaleYellow);
  twips_.Place(Yellowbox, 120, 420, 1815, 240);
  Yellowbox->hide();

  Instructions = TransparentLabel(client_, QString(), false);
  Instructions->setWordWrap(true);
  SetTextColor(Instructions, kNavy);
  twips_.Place(Instructions, 120, 450, 6495, 645);
}

// The Background frame: the chosen colour's swatch and index, and the background buttons under their
// heading.
void GIFForm::BuildBackgroundFrame() {
  Frame1 = new QGroupBox(tr("Background"), client_);
  Frame1->setFont(RegularFont());
  SetBackground(Frame1, kLightGrey);
  SetTextColor(Frame1, Qt::black);
  twips_.Place(Frame1, 120, 1050, 1455, 3345);
  Frame1->hide();

  Label2 = TransparentLabel(Frame1, tr("Selected Color:"), true);
  twips_.Place(Label2, 180, 360, 1155, 255);
  Label2->hide();
  Colorsample[0] = new PictureBox(Frame1);
  Colorsample[0]->SetBorder(true);
  twips_.Place(Colorsample[0], 180, 570, 1095, 465);
  Colorsample[0]->hide();
  Backgroundbox = TransparentLabel(Frame1, QString(), true);
  Backgroundbox->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  twips_.Place(Backgroundbox, 180, 1050, 1095, 225);
  Label1 = TransparentLabel(Frame1, tr("Change to:"), true);
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label1->setWordWrap(true);
  twips_.Place(Label1, 180, 1530, 1095, 495);
  Label1->hide();

  struct ButtonPlace { QString caption; double top; double height; };
  // The neighbour button's caption lies under its colour swatch.
  const std::array<ButtonPlace, 4> buttons{{{tr("&White"), 2190, 315}, {"8", 1740, 405},
                                            {tr("&Grey"), 2520, 315}, {tr("&Black"), 2850, 315}}};
  for (int i = 0; i < 4; ++i) {
    Backgroundbutton[i] = new QPushButton(buttons[i].caption, Frame1);
    Backgroundbutton[i]->setFont(RegularFont());
    twips_.Place(Backgroundbutton[i], 180, buttons[i].top, 1095, buttons[i].height);
    Backgroundbutton[i]->hide();
  }
  Colorsample[1] = new PictureBox(Frame1);
  twips_.Place(Colorsample[1], 240, 1800, 987, 300);
  Colorsample[1]->hide();
}

// The clipping viewport Parent with the picture inside it, and its scroll bars.
void GIFForm::BuildPictureView() {
  Parent = new QWidget(client_);
  SetBackground(Parent, palette().color(QPalette::Base));
  twips_.Place(Parent, 1740, 1140, 2475, 2025);
  Parent->hide();
  Picture1 = new PictureBox(Parent);
  Picture1->setFocusPolicy(Qt::StrongFocus);  // its keys pick the background without a mouse
  twips_.Place(Picture1, 60, 90, 1275, 1185);
  Picture1->hide();

  HScroll1 = new QScrollBar(Qt::Horizontal, client_);
  twips_.Place(HScroll1, 1740, 6270, 6435, 255);
  HScroll1->hide();
  VScroll1 = new QScrollBar(Qt::Vertical, client_);
  twips_.Place(VScroll1, 8220, 1140, 255, 5145);
  VScroll1->hide();
  for (QScrollBar* bar : {HScroll1, VScroll1}) {
    bar->setMinimum(0);
    bar->setTracking(true);  // the picture follows the thumb while it is dragged
  }
}

void GIFForm::BuildDetailPanel() {
  Frame2 = new PictureBox(client_);
  Frame2->SetBackColor(kCyan);
  twips_.Place(Frame2, 4380, 1140, 4755, 1815);
  Frame2->hide();

  Label4 = TransparentLabel(Frame2, tr("Index"), false);
  twips_.Place(Label4, 1440, 150, 615, 225);
  Label5 = TransparentLabel(Frame2, tr("Red"), false);
  twips_.Place(Label5, 2100, 150, 435, 195);
  Label6 = TransparentLabel(Frame2, tr("Green"), false);
  twips_.Place(Label6, 2700, 150, 555, 225);
  Label7 = TransparentLabel(Frame2, tr("Blue"), false);
  twips_.Place(Label7, 3300, 150, 555, 225);

  const std::array<double, 2> rowTops{420, 810};
  const std::array<double, 2> packedHeights{285, 255};
  const std::array<double, 3> componentLefts{2100, 2700, 3300};
  for (int row = 0; row < 2; ++row) {
    Clrlong[row] = ValueLabel(Frame2);
    twips_.Place(Clrlong[row], 120, rowTops[row], 1095, packedHeights[row]);
    Colorindex[row] = ValueLabel(Frame2);
    twips_.Place(Colorindex[row], 1440, rowTops[row], 495, 255);
    std::array<QLabel*, 3>& components = row == 0 ? RGB1 : RGB2;
    for (int c = 0; c < 3; ++c) {
      components[c] = ValueLabel(Frame2);
      twips_.Place(components[c], componentLefts[c], rowTops[row], 495, 255);
    }
  }

  Command1 = new QPushButton(tr("Close"), Frame2);
  Command1->setFont(RegularFont());
  twips_.Place(Command1, 2040, 1260, 735, 315);
}

QAction* GIFForm::MenuItem(QMenu* menu, const QString& caption, void (GIFForm::*command)(),
                           const QKeySequence& shortcut) {
  QAction* item = menu->addAction(caption);
  item->setShortcut(shortcut);
  // An item is reachable only while its menu is enabled, by click and by shortcut alike.
  connect(item, &QAction::triggered, this, [this, menu, command] {
    if (MenuEnabled(menu)) (this->*command)();
  });
  return item;
}

// Every menu and item: caption, access key, shortcut, the command it runs, and its start-up enabling.
void GIFForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setFont(RegularFont());

  mnuFile = bar->addMenu(tr("&File"));
  submenuopen = MenuItem(mnuFile, tr("&Open Image"), &GIFForm::submenuopenClick, QKeySequence(Qt::CTRL | Qt::Key_O));
  BuildRecentAndSave();
  mnuSaveAS = MenuItem(mnuFile, tr("Save &As"), &GIFForm::mnuSaveASClick, QKeySequence(Qt::CTRL | Qt::Key_A));
  mnuSaveAS->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
  connect(mnuSaveAS, &QAction::changed, mnuSave, [this] {
    mnuSave->setEnabled(mnuSaveAS->isEnabled());
    Thebutton[2]->setEnabled(mnuSaveAS->isEnabled());
  });
  mnuSaveAS->setEnabled(false);
  mnudash = mnuFile->addSeparator();
  mnuExit = MenuItem(mnuFile, tr("E&xit"), &GIFForm::mnuExitClick, QKeySequence(Qt::CTRL | Qt::Key_Q));
  BuildEditMenu();

  mnuOptions = bar->addMenu(tr("&Options"));
  mnuDeleteTrans = MenuItem(mnuOptions, tr("&Cancel Transparency"), &GIFForm::mnuDeleteTransClick);
  mnuDetail = MenuItem(mnuOptions, tr("&Detail"), &GIFForm::mnuDetailClick);
  mnuSimilarColors = MenuItem(mnuOptions, tr("&Similar Colors..."), &GIFForm::mnuSimilarColorsClick);
  mnuShowTransparency = MenuItem(mnuOptions, tr("Show &Transparency"), &GIFForm::mnuShowTransparencyClick);
  mnuShowTransparency->setCheckable(true);
  mnuSmoothEdges = MenuItem(mnuOptions, tr("Smooth &Edges (PNG, WebP)"), &GIFForm::mnuSmoothEdgesClick);
  mnuSmoothEdges->setCheckable(true);
  SetMenuEnabled(mnuOptions, false);

  mnuHelp = bar->addMenu(tr("&Help"));
  mnuOnlineHelp = MenuItem(mnuHelp, tr("Online &Help"), &GIFForm::mnuOnlineHelpClick);
  mnuTechInfo = MenuItem(mnuHelp, tr("Tech&Info"), &GIFForm::mnuTechInfoClick);
  mnuTechSupport = MenuItem(mnuHelp, tr("Technical &Support"), &GIFForm::mnuTechSupportClick);
  BuildViewMenu();
}

// File > Recent, refilled each time the File menu opens, and File > Save, enabled as Save As is.
void GIFForm::BuildRecentAndSave() {
  mnuRecent = mnuFile->addMenu(tr("&Recent"));
  FillRecentMenu();
  connect(mnuFile, &QMenu::aboutToShow, this, &GIFForm::FillRecentMenu);
  mnuSave = MenuItem(mnuFile, tr("&Save"), &GIFForm::mnuSaveClick, QKeySequence(Qt::CTRL | Qt::Key_S));
}

// The Edit menu: Undo and Redo, enabled while the history holds a step; Copy, while a picture is shown;
// Paste.
void GIFForm::BuildEditMenu() {
  mnuEdit = menuBar()->addMenu(tr("&Edit"));
  mnuUndo = MenuItem(mnuEdit, tr("&Undo"), &GIFForm::mnuUndoClick, QKeySequence(Qt::CTRL | Qt::Key_Z));
  mnuRedo = MenuItem(mnuEdit, tr("&Redo"), &GIFForm::mnuRedoClick);
  mnuRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  mnuEdit->addSeparator();
  mnuCopy = MenuItem(mnuEdit, tr("&Copy"), &GIFForm::mnuCopyClick, QKeySequence(Qt::CTRL | Qt::Key_C));
  mnuPaste = MenuItem(mnuEdit, tr("&Paste"), &GIFForm::mnuPasteClick, QKeySequence(Qt::CTRL | Qt::Key_V));
  for (QAction* item : {mnuUndo, mnuRedo, mnuCopy}) item->setEnabled(false);
}

}  // namespace vitrello
