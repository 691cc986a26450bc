// SPDX-License-Identifier: GPL-3.0-or-later
// Edit > Copy: the shown picture goes onto the clipboard as an image any program can paste. It is the
// one command that changes the clipboard.
#include "app/main_window.h"

namespace vitrello {

void GIFForm::mnuCopyClick() {
  if (!ViewHasPicture()) return;
  Platform().clipboard->SetBitmap(ViewImage());
}

}  // namespace vitrello
