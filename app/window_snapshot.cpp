// SPDX-License-Identifier: GPL-3.0-or-later
// The window's state as a WindowSnapshot: taken from the controls and the working state, given back to
// them, and recorded for each command that changes it (UndoStep), for Edit > Undo and Redo.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "app/main_window.h"

namespace vitrello {

namespace {

// The working bitmap's colour table; none while there is no working bitmap (before the first open).
std::optional<ColorTableBytes> CurrentColorTable(const QString& workBmpPath) {
  try {
    return ReadWorkingColorTable(workBmpPath.toStdString());
  } catch (const std::exception&) {
    // Any std::exception from the read counts as no table, so a snapshot can be taken before the
    // first open; RestoreSnapshot then leaves the file's table alone.
    return std::nullopt;
  }
}

// N is deduced from the label array, so a snapshot field of another length fails to compile
// instead of losing captions.
template <std::size_t N>
std::array<QString, N> Captions(const std::array<QLabel*, N>& labels) {
  std::array<QString, N> captions;
  for (std::size_t i = 0; i < N; ++i) captions[i] = labels[i]->text();
  return captions;
}

template <std::size_t N>
void SetCaptions(const std::array<QLabel*, N>& labels, const std::array<QString, N>& captions) {
  for (std::size_t i = 0; i < N; ++i) labels[i]->setText(captions[i]);
}

}  // namespace

// Visibility is read with isHidden(), which reports a control's own setting; isVisible() would
// also turn false when only a parent or the window is hidden, and the restore would then hide the
// control itself.
WindowSnapshot GIFForm::TakeSnapshot() const {
  WindowSnapshot s;
  s.colorTable = CurrentColorTable(state.WorkBmpPath);
  s.paletteTable = state.PaletteTable;
  s.pictureShown = ViewHasPicture();
  s.picture1Visible = !Picture1->isHidden();
  s.caption = Caption();
  s.instructions = Instructions->text();
  s.frameShown = !Frame1->isHidden();
  s.label1Shown = !Label1->isHidden();
  s.label1Top = twips_.Top(Label1);
  s.label1Caption = Label1->text();
  s.label2Shown = !Label2->isHidden();
  s.backgroundbox = Backgroundbox->text();
  for (std::size_t i = 0; i < 2; ++i) {
    s.swatchShown[i] = !Colorsample[i]->isHidden();
    s.swatchColor[i] = Colorsample[i]->BackColor();
  }
  for (std::size_t i = 0; i < 4; ++i) s.buttonShown[i] = !Backgroundbutton[i]->isHidden();
  s.colorindex = Captions(Colorindex);
  s.clrlong = Captions(Clrlong);
  s.rgb1 = Captions(RGB1);
  s.rgb2 = Captions(RGB2);
  s.transpIndex = state.TranspIndex;
  s.multiColorFlag = state.MultiColorFlag;
  s.clickX = state.ClickX;
  s.clickY = state.ClickY;
  s.saveAsEnabled = mnuSaveAS->isEnabled();
  return s;
}

void GIFForm::RestoreSnapshot(const WindowSnapshot& s, bool viewReplaced) {
  // Compares with the table in the file now, so an unchanged table costs no write and, on its own,
  // no reload.
  const bool tableChanged = s.colorTable && s.colorTable != CurrentColorTable(state.WorkBmpPath);
  // Written before any state or control changes, so an exception here leaves the window as it was,
  // and before the load below, which reads the same file.
  if (tableChanged) WriteWorkingColorTable(state.WorkBmpPath.toStdString(), *s.colorTable);
  state.PaletteTable = s.paletteTable;
  if (!s.pictureShown) {
    if (ViewHasPicture()) ClearViewPicture();
  } else if (tableChanged || viewReplaced || !ViewHasPicture()) {
    LoadViewPicture(state.WorkBmpPath);
  }
  // The controls are set after the picture is loaded or cleared, so the snapshot's values have the
  // last word.
  Picture1->setVisible(s.picture1Visible);
  SetCaption(s.caption);
  Instructions->setText(s.instructions);
  Frame1->setVisible(s.frameShown);
  Label1->setVisible(s.label1Shown);
  twips_.SetTop(Label1, s.label1Top);
  Label1->setText(s.label1Caption);
  Label2->setVisible(s.label2Shown);
  Backgroundbox->setText(s.backgroundbox);
  for (std::size_t i = 0; i < 2; ++i) {
    Colorsample[i]->SetBackColor(s.swatchColor[i]);
    Colorsample[i]->setVisible(s.swatchShown[i]);
  }
  for (std::size_t i = 0; i < 4; ++i) Backgroundbutton[i]->setVisible(s.buttonShown[i]);
  SetCaptions(Colorindex, s.colorindex);
  SetCaptions(Clrlong, s.clrlong);
  SetCaptions(RGB1, s.rgb1);
  SetCaptions(RGB2, s.rgb2);
  state.TranspIndex = s.transpIndex;
  state.MultiColorFlag = s.multiColorFlag;
  state.ClickX = s.clickX;
  state.ClickY = s.clickY;
  mnuSaveAS->setEnabled(s.saveAsEnabled);
  ShowTransparencyPreview();
}

// The count goes up only once the snapshot is taken: if that throws, no destructor runs to lower
// it again.
GIFForm::UndoStep::UndoStep(GIFForm& form) : form_(form), before_(form.TakeSnapshot()), mark_(form.history_.Mark()) {
  ++form_.commandsRunning_;
}

// The count drops outside the try, so a failing snapshot cannot leave a command marked as running.
// Exceptions end here because one leaving a destructor would terminate the program.
GIFForm::UndoStep::~UndoStep() {
  --form_.commandsRunning_;
  try {
    // A command that left everything in the snapshot equal adds no step.
    if (!(form_.TakeSnapshot() == before_)) form_.history_.Record(std::move(before_), mark_);
    form_.EditMenuFollows();
  } catch (const std::exception&) {
    // Without the step the history stays as it was; the command itself has run.
  }
}

void GIFForm::EditMenuFollows() {
  mnuUndo->setEnabled(history_.CanUndo());
  mnuRedo->setEnabled(history_.CanRedo());
  mnuCopy->setEnabled(ViewHasPicture());
}

// The disabled File menu is itself the sign of a running open, so disabling it for another reason
// would make this true as well.
bool GIFForm::OpenRunning() const { return !MenuEnabled(mnuFile); }

}  // namespace vitrello
