// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: DecodePng on arbitrary bytes must return an image or raise a run-time error.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/runtime_error.h"
#include "codecs/png_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    vitrello::DecodePng(std::span<const std::uint8_t>(data, size));
  } catch (const vitrello::RuntimeError&) {
  }
  return 0;
}
