// SPDX-License-Identifier: GPL-3.0-or-later
// View > Zoom In (Ctrl++): the next zoom step up (to 16 screen pixels an image pixel), about the
// viewport's centre, or the cross-hair while it shows.
#include "app/main_window.h"

namespace vitrello {

void GIFForm::mnuZoomInClick() { SetViewZoom(ZoomInStep(ViewZoom())); }

}  // namespace vitrello
