// SPDX-License-Identifier: GPL-3.0-or-later
// PCX files: decoding from memory into an Image and encoding an Image into a complete file's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "picture/image.h"

namespace vitrello {

// What the header of a PCX file of fileSize bytes says: the picture's size, and the whole file (its
// 256-colour palette comes last). Raises 481 for what the header alone refuses: a broken header, a size
// that does not open (PictureTooLarge), or image data too short for the picture at the largest run
// length.
FileHeader PcxFileHeader(std::span<const std::uint8_t> start, std::uint64_t fileSize);

// Decodes a whole PCX file; raises 481 (with a text naming the fault) for a broken or hostile file.
Image DecodePcx(std::span<const std::uint8_t> file);

// Encodes the image as a complete PCX file.
std::vector<std::uint8_t> EncodePcx(const Image& image);

}  // namespace vitrello
