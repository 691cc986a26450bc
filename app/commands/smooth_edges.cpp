// SPDX-License-Identifier: GPL-3.0-or-later
// Options > Smooth Edges (PNG, WebP): while checked, Save As to a name ending in ".png" writes a 32-bit
// RGBA PNG (to one ending in ".webp", a WebP of the same pixels) whose edge pixels lose the background's
// colour, so that they blend into a page of any colour; GIF and the other formats are saved as before.
#include <QAction>

#include "app/main_window.h"

namespace vitrello {

void GIFForm::mnuSmoothEdgesClick() { state.SmoothEdges = mnuSmoothEdges->isChecked(); }

QString GIFForm::SavedPngInstructions(const QString& path, bool backgroundChosen) const {
  if (!backgroundChosen) return tr("The image has been saved as %1. ").arg(path);
  if (state.SmoothEdges) {
    return tr("The image has been saved as %1 with smooth edges.  View the effect in web browser: its edges blend "
              "into a page of any color.")
        .arg(path);
  }
  return tr("The image has been saved as %1.  View the effect in web browser.  Its edges keep a trace of the old "
            "background; for a page of another color, save it again with Options > Smooth Edges (PNG, WebP) "
            "checked.")
      .arg(path);
}

}  // namespace vitrello
