// SPDX-License-Identifier: GPL-3.0-or-later
// WebP files: a still picture (lossy or lossless, with or without alpha) or an animation's first frame
// decoded from memory through libwebp, and a picture encoded into a complete lossless WebP file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "picture/image.h"

namespace vitrello {

// What a WebP file's start says before the rest is read: the picture size its first chunk declares (the
// canvas of an extended file; a size that does not open raises PictureTooLarge) and, as the bytes the
// decoder needs, the RIFF chunk. Raises 481 for a RIFF chunk that ends past the file, a chunk that ends
// past the RIFF chunk, and lossy data too short for their picture (at least 1.5 bits a macroblock). A
// start that is not a WebP file's passes unchecked; the decoder refuses it.
FileHeader WebpFileHeader(std::span<const std::uint8_t> start, std::uint64_t fileSize);

// Decodes a whole WebP file into a true-colour picture: a still picture, or the first frame of an
// animation as it shows on the animation's canvas (the rest of the canvas transparent). Where the file
// has alpha, every fully transparent pixel takes the colour TransparentColor chooses and partly
// transparent ones are composited onto it, as for PNG. Raises 481 (with a text naming the fault) for a
// broken or hostile file, PictureTooLarge for a size that does not open, 7 when libwebp finds no memory.
Image DecodeWebp(std::span<const std::uint8_t> file);

// The frames of an animated WebP file (its ANMF chunks), as libwebp's demuxer counts them; 1 for a still
// picture, and for a file that libwebp cannot take apart (the decoder refuses it).
std::int32_t WebpFrameCount(std::span<const std::uint8_t> file);

// The largest width and height a WebP file holds.
inline constexpr std::int32_t kMaxWebpSide = 16383;

// Encodes an image (a paletted one through its palette) as a lossless WebP file, pixel i taking alpha[i]
// (0 transparent, 255 opaque), or opaque for an empty alpha. The colours under fully transparent pixels
// are kept as they are, so that the file decodes to exactly these pixels. Raises 5 for an alpha plane of
// another size, pixels that don't match the size or a side past kMaxWebpSide, 481 for a size past
// kMaxImagePixels, 7 when libwebp finds no memory.
std::vector<std::uint8_t> EncodeLosslessWebp(const Image& image, std::span<const std::uint8_t> alpha = {});

}  // namespace vitrello
