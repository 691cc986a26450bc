// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the WebP header check, DecodeWebp and the frame count on arbitrary bytes must each
// give their result or raise a run-time error.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/runtime_error.h"
#include "codecs/webp_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  try {
    vitrello::WebpFileHeader(file, size);
  } catch (const vitrello::RuntimeError&) {
  }
  try {
    vitrello::DecodeWebp(file);
    vitrello::WebpFrameCount(file);
  } catch (const vitrello::RuntimeError&) {
  }
  return 0;
}
