// SPDX-License-Identifier: GPL-3.0-or-later
// Colours as a command line names them: a CSS colour keyword (white, black, silver, ...), #rrggbb or
// #rgb, or r,g,b or rgb(r,g,b) in decimal, each from 0 to 255.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/image.h"

namespace vitrello::batch {

// The colour a text names; none for a text that names no colour. Keywords are compared without regard to
// letter case.
std::optional<Rgb> ParseColor(std::string_view text);

// "#rrggbb" in lower case.
std::string ColorText(Rgb color);

// Every keyword ParseColor knows, in alphabetical order.
std::vector<std::string_view> ColorNames();

}  // namespace vitrello::batch
