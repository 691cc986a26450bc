// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon: a picture with a red sun over green hills whose background is transparent (the
// checkered board shows through its frame). One set of shapes on a 256 x 256 canvas gives every size and
// the scalable SVG.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>

namespace vitrello {

// The sizes of the hicolor icon theme that the icon is installed in, and that windows get.
inline constexpr int kProgramIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The icon drawn at size x size pixels, with an alpha channel.
QImage ProgramIconImage(int size);

// The icon as an SVG document of the same shapes.
QByteArray ProgramIconSvg();

// Every size of the icon, for the windows.
QIcon ProgramIcon();

}  // namespace vitrello
