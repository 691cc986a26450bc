// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG files: decoding from memory into an Image and encoding an Image into a complete file's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/input_file.h"
#include "picture/image.h"

namespace vitrello {

// What the markers of a JPEG file say: the frame's size, and the bytes up to its end-of-image marker
// (the whole file when there is none), found by walking the segments and the entropy-coded data. Raises
// 481 for a frame size that does not open (PictureTooLarge).
FileHeader JpegFileHeader(InputFile& file);

// Decodes a whole JPEG file, shown upright by the EXIF orientation of its Exif block (as stored when the
// block is absent or broken); raises 481 (with a text naming the fault) for a broken or hostile file.
Image DecodeJpeg(std::span<const std::uint8_t> file);

// Encodes the image as a complete JPEG file.
std::vector<std::uint8_t> EncodeJpeg(const Image& image);

}  // namespace vitrello
