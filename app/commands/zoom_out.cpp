// SPDX-License-Identifier: GPL-3.0-or-later
// View > Zoom Out (Ctrl+-): the next zoom step down (to one screen pixel for 16 image pixels), about the
// viewport's centre, or the cross-hair while it shows.
#include "app/main_window.h"

namespace vitrello {

void GIFForm::mnuZoomOutClick() { SetViewZoom(ZoomOutStep(ViewZoom())); }

}  // namespace vitrello
