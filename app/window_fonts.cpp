#include "app/window_fonts.h"

namespace vitrello {

namespace {

QFont SansSerif(double points, bool bold) {
  QFont font("MS Sans Serif");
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
