// SPDX-License-Identifier: GPL-3.0-or-later
// Edit > Paste: the picture on the clipboard (an image another program copied, or an image file such as
// a PNG) opens as File > Open Image opens a file, named "Pasted image".
#include "app/main_window.h"

namespace vitrello {

void GIFForm::mnuPasteClick() {
  if (commandsRunning_ > 0 || OpenRunning()) return;
  std::optional<Image> picture = Platform().clipboard->Bitmap();
  if (!picture) {
    MsgBox(tr("The clipboard holds no picture to paste."), kExclamation);
    return;
  }
  OpenImage(OpenSource{std::nullopt, std::move(picture)});
}

}  // namespace vitrello
