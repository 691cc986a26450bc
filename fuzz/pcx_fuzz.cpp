// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: DecodePcx on arbitrary bytes; a decoded image must survive EncodePcx and decode again
// to the same pixels.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/runtime_error.h"
#include "codecs/pcx_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vitrello::Image image;
  try {
    image = vitrello::DecodePcx({data, size});
  } catch (const vitrello::RuntimeError&) {
    return 0;
  }
  if (image.pixels.size() > (1u << 20) || image.width > 65534) return 0;  // keep the round trip quick
  vitrello::Image back = vitrello::DecodePcx(vitrello::EncodePcx(image));
  if (back.width != image.width || back.height != image.height || back.pixels != image.pixels) __builtin_trap();
  if (image.IsPaletted() && !std::equal(image.palette.begin(), image.palette.end(), back.palette.begin())) {
    __builtin_trap();
  }
  return 0;
}
