// SPDX-License-Identifier: GPL-3.0-or-later
// Options > Smooth Edges (PNG): while checked, Save As to a name ending in ".png" writes a 32-bit RGBA PNG
// whose edge pixels lose the background's colour, so that they blend into a page of any colour; GIF and
// the other formats are saved as before.
#include <QAction>

#include "app/main_window.h"

namespace vitrello {

void GIFForm::mnuSmoothEdgesClick() { state.SmoothEdges = mnuSmoothEdges->isChecked(); }

QString GIFForm::SavedPngInstructions(const QString& path, bool backgroundChosen) const {
  const QString saved = "The image has been saved as " + path;
  if (!backgroundChosen) return saved + ". ";
  if (state.SmoothEdges) {
    return saved + " with smooth edges.  View the effect in web browser: its edges blend into a page of any color.";
  }
  return saved + ".  View the effect in web browser.  Its edges keep a trace of the old background; for a page "
                 "of another color, save it again with Options > Smooth Edges (PNG) checked.";
}

}  // namespace vitrello
