// SPDX-License-Identifier: GPL-3.0-or-later
// The colours of a picture as a press reads them: the packed colour at a pixel, and the hand-over that
// gives every pixel of a repeated palette colour the lowest of its indices.
#pragma once

#include <cstdint>

#include "picture/image.h"

namespace vitrello {

// What a point outside the picture reads as: no palette colour is negative.
inline constexpr std::int32_t kPointOutsidePicture = -1;

// Every pixel of a colour that stands at several palette indices takes the lowest of them, the index a
// press on the picture chooses, so that the whole area of that colour keeps one index. A true-colour
// image comes back as it is.
Image WithLowestIndices(Image image);

// The packed colour (red + 256 green + 65536 blue) of pixel (x, y), kPointOutsidePicture outside the picture.
std::int32_t PackedColorAt(const Image& picture, std::int64_t x, std::int64_t y);

}  // namespace vitrello
