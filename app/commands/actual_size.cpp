// SPDX-License-Identifier: GPL-3.0-or-later
// View > Actual Size (Ctrl+0): one screen pixel for each image pixel, as each open shows a picture.
#include "app/main_window.h"

namespace vitrello {

void GIFForm::mnuActualSizeClick() { SetViewZoom(kActualSize); }

}  // namespace vitrello
