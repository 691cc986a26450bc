// SPDX-License-Identifier: GPL-3.0-or-later
// Edit > Undo and Redo: step back and forth through what the presses on the picture, the background
// buttons, Save As and a cancelled open changed (the palette, the choice and what the view shows). Both
// wait while another command or an open runs.
#include <QAction>

#include "app/main_window.h"
#include "base/error_policy.h"

namespace vitrello {

namespace {

// Gives back the state that `step` takes from the history in exchange for the current one; a failing
// restore (the working bitmap cannot be written) is reported.
template <class Step>
void StepThroughHistory(GIFForm& form, Step&& step) {
  ErrorRecord err;
  err.Arm();
  RunToEndBlock(err, [&] {
    if (std::optional<WindowSnapshot> back = step(form.TakeSnapshot())) form.RestoreSnapshot(*back);
    return StepsEnd::kRanThrough;
  });
  form.ShowError(err);
}

}  // namespace

void GIFForm::mnuUndoClick() {
  if (commandsRunning_ > 0 || OpenRunning()) return;
  StepThroughHistory(*this, [this](WindowSnapshot current) { return history_.Undo(std::move(current)); });
  EditMenuFollows();
}

void GIFForm::mnuRedoClick() {
  if (commandsRunning_ > 0 || OpenRunning()) return;
  StepThroughHistory(*this, [this](WindowSnapshot current) { return history_.Redo(std::move(current)); });
  EditMenuFollows();
}

}  // namespace vitrello
