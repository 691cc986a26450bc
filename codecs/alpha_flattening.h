// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures with an alpha channel made opaque for the window: every fully transparent pixel takes one
// colour, the transparent colour, and partly transparent pixels are composited onto it, so that one
// press on the picture picks the whole transparent area.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "picture/image.h"

namespace vitrello {

// The colour fully transparent samples take, of samples given as red, green, blue, alpha bytes: the
// colour they all have when they agree and no visible sample (alpha above 0) has it; otherwise the first
// of white, black, magenta, green, cyan, yellow, blue and red that no visible sample has, failing those
// the highest packed colour that none has (white when every colour is taken).
Rgb TransparentColor(std::span<const std::uint8_t> rgba);

// `over` with `alpha` (0 transparent, 255 opaque) in front of `under`, each channel rounded to nearest.
Rgb Composite(Rgb over, std::uint8_t alpha, Rgb under);

// Turns red, green, blue, alpha samples into red, green, blue ones composited onto `under`, in place:
// the vector ends three quarters as long.
void FlattenOnto(std::vector<std::uint8_t>& rgba, Rgb under);

}  // namespace vitrello
