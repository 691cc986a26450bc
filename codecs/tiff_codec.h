// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF files: decoding from memory into an Image and encoding an Image into a complete file's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "picture/image.h"

namespace vitrello {

// Decodes a whole TIFF file; raises 481 (with a text naming the fault) for a broken or hostile file.
Image DecodeTiff(std::span<const std::uint8_t> file);

// Encodes the image as a complete TIFF file.
std::vector<std::uint8_t> EncodeTiff(const Image& image);

}  // namespace vitrello
