// SPDX-License-Identifier: GPL-3.0-or-later
// BMP files: decoding from memory into an Image and encoding an Image into a complete file's bytes. The
// check of a file's headers before the rest is read is BmpFileHeader (bmp_header.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "picture/image.h"

namespace vitrello {

// Decodes a whole BMP file; raises 481 (with a text naming the fault) for a broken or hostile file.
Image DecodeBmp(std::span<const std::uint8_t> file);

// Encodes the image as a complete BMP file.
std::vector<std::uint8_t> EncodeBmp(const Image& image);

}  // namespace vitrello
