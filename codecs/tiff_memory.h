// SPDX-License-Identifier: GPL-3.0-or-later
// libtiff on bytes in memory: its file access procedures over a buffer read from or written to, and its
// error messages caught, one per file, as one line without libtiff's internal names.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vitrello {

// The bytes read from or written to, and the position libtiff has sought.
struct MemoryFile {
  std::span<const std::uint8_t> input;
  std::vector<std::uint8_t>* output = nullptr;  // set when writing
  std::uint64_t at = 0;
  bool outOfMemory = false;

  std::uint64_t Size() const { return output ? output->size() : input.size(); }
};

// libtiff's first error message for one file, in one line; warnings are dropped.
struct ErrorCapture {
  std::string first;

  std::string Or(std::string_view fallback) const { return first.empty() ? std::string(fallback) : first; }
};

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Opens the memory file with libtiff ("r" or "w"), its errors going to `errors`; libtiff allocates no
// single buffer over 768 MiB (a whole-image strip of the largest picture in 8-bit RGBA fits). Null when
// libtiff cannot open it.
TiffHandle OpenMemory(MemoryFile& file, const char* mode, ErrorCapture& errors);

// A text of libtiff's as one line: each line break becomes ". " (a space after a stop or a colon), and
// the name libtiff knows the memory file by goes.
std::string OneLine(std::string text);

}  // namespace vitrello
