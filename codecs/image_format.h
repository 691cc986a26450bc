// SPDX-License-Identifier: GPL-3.0-or-later
// The image formats, told apart by a file's first bytes or by a path's extension.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vitrello {

enum class ImageFormat { kUnknown, kGif, kBmp, kJpeg, kTiff, kPcx, kPng, kWebp };

// The format whose signature the file starts with: "GIF87a" or "GIF89a", "BM", FF D8 FF, "II*\0" or
// "MM\0*" (BigTIFF: "II+\0" or "MM\0+"), a PCX header (0x0A, version 0-5, encoding 0 or 1), the PNG
// signature 89 "PNG" 0D 0A 1A 0A, or "RIFF", four bytes of size and "WEBP". kUnknown for anything else.
ImageFormat FormatOfBytes(std::span<const std::uint8_t> file);

// The format named by the last extension of path's file name, in any letter case: .gif, .bmp, .jpg or
// .jpeg, .tif or .tiff, .pcx, .png, .webp. kUnknown for any other or none.
ImageFormat FormatOfExtension(std::string_view path);

// The last extension of path's file name with its dot (".Gif"), or "" when the name has none.
std::string_view ExtensionOf(std::string_view path);

}  // namespace vitrello
