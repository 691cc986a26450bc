// SPDX-License-Identifier: GPL-3.0-or-later
#include "codecs/png_errors.h"

#include <cstdio>

namespace vitrello::png {

// Copies the text, cut to 255 characters, before longjmp abandons the stack frames that may hold
// it.
[[noreturn]] void JumpWithLibpngMessage(png_structp png, png_const_charp message) {
  auto* errors = static_cast<ErrorJump*>(png_get_error_ptr(png));
  std::snprintf(errors->message, sizeof errors->message, "%s", message);
  std::longjmp(errors->jump, 1);
}

// Simply returning lets libpng carry on.
void DropWarning(png_structp, png_const_charp) {}

}  // namespace vitrello::png
