// SPDX-License-Identifier: GPL-3.0-or-later
// BMP files: decoding from memory into an Image and encoding an Image into a complete file's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "picture/image.h"

namespace vitrello {

// What the headers at the start of a BMP file of fileSize bytes say: the picture's size and the bytes up
// to the end of its pixel data. Raises 481 for what the headers alone refuse: a broken header, a size
// that does not open (PictureTooLarge), pixel data that lies past the end or, uncompressed, does not all
// lie in the file.
FileHeader BmpFileHeader(std::span<const std::uint8_t> start, std::uint64_t fileSize);

// Decodes a whole BMP file; raises 481 (with a text naming the fault) for a broken or hostile file.
Image DecodeBmp(std::span<const std::uint8_t> file);

// Encodes the image as a complete BMP file.
std::vector<std::uint8_t> EncodeBmp(const Image& image);

}  // namespace vitrello
