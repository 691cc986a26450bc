// SPDX-License-Identifier: GPL-3.0-or-later
// The window's fonts: "MS Sans Serif" 8.25 point, bold for the window font, plain where a control is
// marked regular; a sans-serif face stands in where that font is not installed.
#pragma once

#include <QFont>

namespace vitrello {

QFont WindowFont();
QFont RegularFont();
// "MS Sans Serif" 9.75 point bold, the support window's text.
QFont LargeBoldFont();

}  // namespace vitrello
