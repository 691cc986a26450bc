// PCX files: decoding from memory into an Image and encoding an Image into a complete file's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imagefiles/image.h"

namespace vitrello {

// Decodes a whole PCX file; raises 481 (with a text naming the fault) for a broken or hostile file.
Image DecodePcx(std::span<const std::uint8_t> file);

// Encodes the image as a complete PCX file.
std::vector<std::uint8_t> EncodePcx(const Image& image);

}  // namespace vitrello
