// Conversions between the engine's Image and Qt's QImage, at the toolkit boundary.
#pragma once

#include <QImage>

#include "imagefiles/image.h"

namespace vitrello {

// An 8-bit indexed QImage with the same colour table for a paletted image, RGB888 for true colour.
QImage ToQImage(const Image& image);
// An indexed QImage keeps its colour table and indices; any other format becomes true colour.
Image FromQImage(const QImage& image);

}  // namespace vitrello
