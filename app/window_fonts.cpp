// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_fonts.h"

#include <QStringList>

namespace vitrello {

namespace {

// "MS Sans Serif" where it is installed; else a sans-serif face of similar widths.
QFont SansSerif(double points, bool bold) {
  QFont font;
  font.setFamilies(QStringList{"MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

}  // namespace

QFont WindowFont() { return SansSerif(8.25, true); }

QFont RegularFont() { return SansSerif(8.25, false); }

QFont LargeBoldFont() { return SansSerif(9.75, true); }

}  // namespace vitrello
