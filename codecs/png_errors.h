// SPDX-License-Identifier: GPL-3.0-or-later
// libpng's error handling as the PNG codec's reader and writer share it: the error function jumps back
// with longjmp to the phase that called it, with libpng's text.
#pragma once

#include <png.h>

#include <csetjmp>
#include <string_view>

namespace vitrello::png {

inline constexpr std::string_view kFormat = "PNG";
inline constexpr int kPaletteSize = 256;

// The error function's target: where it jumps and the text of the error that stopped the phase.
struct ErrorJump {
  std::jmp_buf jump;
  char message[256];
};

// libpng's error function: keeps the text and jumps to the ErrorJump that png was created with.
[[noreturn]] void JumpWithLibpngMessage(png_structp png, png_const_charp message);

// libpng's warning function: warnings are dropped.
void DropWarning(png_structp, png_const_charp);

}  // namespace vitrello::png
