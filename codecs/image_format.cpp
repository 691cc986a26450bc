// SPDX-License-Identifier: GPL-3.0-or-later
// Telling the image formats apart by their signatures and by file name extensions.
#include "codecs/image_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace vitrello {
namespace {

// The size test comes first because std::equal reads as many bytes of the file as the signature
// has; a shorter or empty file simply does not match.
bool StartsWith(std::span<const std::uint8_t> file, std::initializer_list<std::uint8_t> signature) {
  return file.size() >= signature.size() && std::equal(signature.begin(), signature.end(), file.begin());
}

// PCX header: offset 0 the manufacturer byte 0x0A, 1 the version (0, 2, 3, 4 or 5), 2 the encoding
// (0 none, 1 run-length).
constexpr std::size_t kPcxVersionOffset = 1;
constexpr std::size_t kPcxEncodingOffset = 2;

bool IsPcx(std::span<const std::uint8_t> file) {
  // More than 2 bytes must be there before offsets 0 to 2 are read.
  return file.size() > kPcxEncodingOffset && file[0] == 0x0A && file[kPcxVersionOffset] <= 5 &&
         file[kPcxEncodingOffset] <= 1;
}

// WebP: "RIFF", the RIFF chunk's size (4 bytes), then the form type "WEBP" at offset 8.
constexpr std::size_t kRiffFormTypeOffset = 8;

bool IsWebp(std::span<const std::uint8_t> file) {
  // subspan needs an offset within the span, hence the min: a 6-byte file starting with "RIFF"
  // gives an empty rest, which fails the second match. The size in bytes 4 to 7 is not compared.
  return StartsWith(file, {'R', 'I', 'F', 'F'}) &&
         StartsWith(file.subspan(std::min(file.size(), kRiffFormTypeOffset)), {'W', 'E', 'B', 'P'});
}

}  // namespace

// Looks at the leading bytes alone, so a match does not show that the rest decodes. No two formats
// here share a first byte, so the order of the tests does not change the result.
ImageFormat FormatOfBytes(std::span<const std::uint8_t> file) {
  if (StartsWith(file, {'G', 'I', 'F', '8', '7', 'a'}) || StartsWith(file, {'G', 'I', 'F', '8', '9', 'a'})) {
    return ImageFormat::kGif;
  }
  if (StartsWith(file, {'B', 'M'})) return ImageFormat::kBmp;
  if (StartsWith(file, {0xFF, 0xD8, 0xFF})) return ImageFormat::kJpeg;
  // The number 42 ('*') in 16 bits, low byte first after "II" and high byte first after "MM";
  // BigTIFF has 43 ('+').
  if (StartsWith(file, {'I', 'I', '*', 0}) || StartsWith(file, {'M', 'M', 0, '*'})) return ImageFormat::kTiff;
  if (StartsWith(file, {'I', 'I', '+', 0}) || StartsWith(file, {'M', 'M', 0, '+'})) return ImageFormat::kTiff;  // BigTIFF
  if (IsPcx(file)) return ImageFormat::kPcx;
  if (StartsWith(file, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ImageFormat::kPng;
  if (IsWebp(file)) return ImageFormat::kWebp;
  return ImageFormat::kUnknown;
}

// The result keeps its dot and points into path's characters, so it must not outlive them.
// "a/b.tar.gz" gives ".gz".
std::string_view ExtensionOf(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  // Cutting the directories off first keeps a dot in one of them from counting: "v1.2/photo" has
  // no extension.
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  return name.substr(dot);
}

ImageFormat FormatOfExtension(std::string_view path) {
  std::string extension(ExtensionOf(path));
  // tolower is undefined for negative values other than EOF, so each char passes as unsigned.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  struct Entry {
    std::string_view extension;
    ImageFormat format;
  };
  // Keys are lower case with the dot, to equal the lowered extension. Keep the count exact: a
  // spare entry would have an empty key and match paths without an extension.
  static constexpr std::array<Entry, 9> kExtensions{{
      {".bmp", ImageFormat::kBmp},
      {".gif", ImageFormat::kGif},
      {".jpg", ImageFormat::kJpeg},
      {".jpeg", ImageFormat::kJpeg},
      {".tif", ImageFormat::kTiff},
      {".tiff", ImageFormat::kTiff},
      {".pcx", ImageFormat::kPcx},
      {".png", ImageFormat::kPng},
      {".webp", ImageFormat::kWebp},
  }};
  for (const Entry& entry : kExtensions) {
    if (entry.extension == extension) return entry.format;
  }
  return ImageFormat::kUnknown;
}

}  // namespace vitrello
