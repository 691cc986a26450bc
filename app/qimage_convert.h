// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions between the engine's Image and Qt's QImage, at the toolkit boundary.
#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>

#include "picture/image.h"

namespace vitrello {

// An 8-bit indexed QImage with the same colour table for a paletted image, RGB888 for true colour.
QImage ToQImage(const Image& image);
// An indexed QImage keeps its colour table and indices; any other format becomes true colour, one with
// an alpha channel made opaque as an open makes a PNG's (alpha_flattening.h: every fully transparent
// pixel takes one colour, partly transparent ones are composited onto it).
Image FromQImage(const QImage& image);

// A packed colour (red in the low byte) as a QColor.
QColor PackedToColor(std::int32_t packed);

}  // namespace vitrello
