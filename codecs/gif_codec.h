// SPDX-License-Identifier: GPL-3.0-or-later
// GIF files: decoding from memory into an Image and encoding an Image into a complete file's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/input_file.h"
#include "picture/image.h"

namespace vitrello {

// What the start of a GIF file says: the logical screen's size, and the bytes up to the end of the first
// image's data, found by walking the blocks before it. Raises 481 for a screen size that does not open
// (PictureTooLarge).
FileHeader GifFileHeader(InputFile& file, std::span<const std::uint8_t> start);

// Decodes a whole GIF file; raises 481 (with a text naming the fault) for a broken or hostile file.
Image DecodeGif(std::span<const std::uint8_t> file);

// Encodes the image as a complete GIF file.
std::vector<std::uint8_t> EncodeGif(const Image& image);

}  // namespace vitrello
