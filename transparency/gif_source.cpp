// SPDX-License-Identifier: GPL-3.0-or-later
#include "transparency/gif_source.h"

#include <cctype>

#include "base/byte_file.h"
#include "transparency/gif_transparency.h"

namespace vitrello {

bool IsGifPath(std::string_view path) {
  // A path shorter than four characters is taken whole, because the subtraction would wrap below
  // zero.
  std::string_view tail = path.size() >= 4 ? path.substr(path.size() - 4) : path;
  std::string lower;
  // std::tolower is undefined for negative values, which a plain char above 127 can be, so each
  // character goes through unsigned char first.
  for (char c : tail) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == ".gif";
}

SourceScreenBytes ReadSourceScreenBytes(const std::string& path) {
  ByteFile source(path, ByteFile::Mode::kRead);
  SourceScreenBytes bytes;
  bytes.packed = source.ReadByteAt(kScreenPackedOffset);
  bytes.aspect = source.ReadByteAt(kAspectRatioOffset);
  source.Close();
  return bytes;
}

}  // namespace vitrello
