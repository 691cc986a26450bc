// SPDX-License-Identifier: GPL-3.0-or-later
// GIF files: decoding from memory into an Image, the frames of an animation with it, and encoding an
// Image, or an animation, into a complete file's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/input_file.h"
#include "picture/image.h"

namespace vitrello {

// What the start of a GIF file says: the logical screen's size, how many images the file holds, and the
// bytes up to the end of the first image's data, or of the last one's when the frames are kept (their
// pixels within kMaxAnimationBytes), found by walking the blocks. Raises 481 for a screen size that does
// not open (PictureTooLarge).
FileHeader GifFileHeader(InputFile& file, std::span<const std::uint8_t> start);

// Decodes a GIF file: its first image on the whole screen, the rest of the screen its background colour.
// Of a file of several images, animation.frameCount counts them and, when their pixels fit within
// kMaxAnimationBytes, animation.frames holds each as the file has it, with its colours, delay, disposal
// and transparent index, and animation.loops the loop extension's count; a later image that does not
// decode ends the frames before it. An image without a colour table takes a greyscale (index i grey
// level i, as Pillow reads it), and LZW minimum code sizes up to 11 are read. Raises 481 (with a text
// naming the fault) for a broken or hostile first image.
Image DecodeGif(std::span<const std::uint8_t> file);

// Encodes the image (its pixels; not its frames) as a complete GIF 87a file, as giflib writes it.
std::vector<std::uint8_t> EncodeGif(const Image& image);

// An animated GIF 89a file, written frame by frame: AnimatedGifStart gives the header, the logical screen
// of picture's size with its palette as the 256-entry global table and, when animation.loops is not
// kPlaysOnce, the loop extension; AppendAnimatedGifFrame then appends each frame (the `number`th) with a
// Graphic Control Extension of its delay, disposal and transparent index and, when its palette is neither
// empty nor the global table, a table of its own; kGifTrailer ends the file. Both raise 5 for what a GIF
// cannot hold (a pixel's index past its table, sizes over 65535).
std::vector<std::uint8_t> AnimatedGifStart(const Image& picture);
void AppendAnimatedGifFrame(const Frame& frame, const std::vector<Rgb>& globalTable, std::size_t number,
                            std::vector<std::uint8_t>& out);
inline constexpr std::uint8_t kGifTrailer = 0x3B;  // ';', the file's last byte
// The whole file of picture.animation.frames at once.
std::vector<std::uint8_t> EncodeAnimatedGif(const Image& picture);

}  // namespace vitrello
