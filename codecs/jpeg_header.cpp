// SPDX-License-Identifier: GPL-3.0-or-later
// A JPEG file's header as the walk through its markers finds it, before the rest of the file is read.
#include "codecs/jpeg_codec.h"

#include "base/input_file.h"
#include "codecs/jpeg_errors.h"

namespace vitrello {

using jpeg::kFormat;

FileHeader JpegFileHeader(InputFile& file) {
  FileHeader found{{}, file.Length()};
  FileWalk walk(file, 2);  // after the start-of-image marker
  for (int byte = walk.Next(); byte >= 0; byte = walk.Next()) {
    if (byte != 0xFF) continue;  // entropy-coded data, or bytes between segments that libjpeg skips
    int marker = walk.Next();
    while (marker == 0xFF) marker = walk.Next();  // fill bytes
    bool standalone = marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
    if (marker < 0 || standalone) continue;  // a stuffed zero, a restart marker, or the end
    if (marker == 0xD9) {
      found.bytesNeeded = walk.Offset();  // the end-of-image marker: nothing after it is read
      return found;
    }
    int high = walk.Next();
    int low = walk.Next();
    if (low < 0) break;
    std::uint64_t length = static_cast<std::uint64_t>(high << 8 | low);
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && length >= 7) {
      walk.Next();  // sample precision
      int h1 = walk.Next(), h0 = walk.Next(), w1 = walk.Next(), w0 = walk.Next();
      if (w0 < 0) break;
      found.size = {w1 << 8 | w0, h1 << 8 | h0};
      // A zero side (a height given later, in a DNL marker) is for the decoder to refuse.
      if (found.size.width > 0 && found.size.height > 0) {
        CheckImageSize(found.size.width, found.size.height, kFormat);
      }
      length -= 5;
    }
    if (length >= 2) walk.Skip(length - 2);
  }
  return found;
}

}  // namespace vitrello
