// SPDX-License-Identifier: GPL-3.0-or-later
// PNG files: decoding from memory into an Image, and encoding an Image into a complete file's bytes as
// an 8-bit palette PNG or a 32-bit RGBA PNG.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "picture/image.h"

namespace vitrello {

// Decodes a whole PNG file of any colour type, bit depth and interlace: a palette file as a paletted
// image with its palette, a grey file without transparency as a paletted grey ramp, anything else as
// true colour, 16-bit samples rounded to 8 bits. Where the file has alpha (a tRNS chunk or an alpha
// channel), every fully transparent pixel takes the colour TransparentColor chooses and partly
// transparent ones are composited onto it. Raises 481 (with a text naming the fault) for a broken or
// hostile file, PictureTooLarge for a size that does not open.
Image DecodePng(std::span<const std::uint8_t> file);

// What a PNG file's start says before the rest is read: the size its IHDR chunk declares (a size that
// does not open raises PictureTooLarge) and, since its data run to the end, the whole file as the bytes
// the decoder needs. A start without an IHDR chunk first passes unchecked; the decoder refuses it.
FileHeader PngFileHeader(std::span<const std::uint8_t> start, std::uint64_t fileSize);

// Encodes a paletted image as an 8-bit palette PNG with its palette. With a transparent index, a tRNS
// chunk makes that index, and no other, fully transparent; without one the file has no tRNS chunk.
// Raises 5 for a true-colour image, an index past the palette or pixels that don't match the size, 481
// for a size past kMaxImagePixels.
std::vector<std::uint8_t> EncodePalettePng(const Image& image,
                                           std::optional<std::uint8_t> transparentIndex = std::nullopt);

// Encodes an image (a paletted one through its palette) as a 32-bit RGBA PNG, pixel i taking alpha[i]
// (0 transparent, 255 opaque). Raises 5 unless there is one alpha per pixel or for pixels that don't
// match the size, 481 for a size past kMaxImagePixels.
std::vector<std::uint8_t> EncodeRgbaPng(const Image& image, std::span<const std::uint8_t> alpha);

}  // namespace vitrello
