// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/common_dialog.h"

#include "base/runtime_error.h"

namespace vitrello {

// Hands the dialogs the control's fields and lets Take settle the answer: a path replaces
// FileName, a cancel raises or changes nothing.
void CommonDialog::ShowOpen() { Take(dialogs_->AskOpen(Filter, FileName, InitDir)); }

void CommonDialog::ShowSave() { Take(dialogs_->AskSave(Filter, FileName)); }

void CommonDialog::Take(const std::optional<QString>& chosen) {
  if (chosen) {
    FileName = *chosen;
  } else if (CancelError) {
    Raise(kErrDialogCancel);
  }
}

}  // namespace vitrello
