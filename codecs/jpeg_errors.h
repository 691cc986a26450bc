// SPDX-License-Identifier: GPL-3.0-or-later
// libjpeg's error manager as the JPEG codec's decoder and encoder share it: error_exit jumps back with
// longjmp to the phase that called it, with libjpeg's text; of the warnings, only those that leave every
// pixel as the encoder wrote it pass, any other stops the decoder with its text.
#pragma once

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <string_view>

namespace vitrello::jpeg {

inline constexpr std::string_view kFormat = "JPEG";

// The error manager: where error_exit jumps, and the text of the error that stopped the phase.
struct ErrorJump {
  jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it is a pointer to the whole
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

inline ErrorJump* ErrorsOf(j_common_ptr info) { return reinterpret_cast<ErrorJump*>(info->err); }

// Sets up the error manager: libjpeg's standard one with the jump and the warnings' check.
void InstallErrorJump(ErrorJump& errors);

}  // namespace vitrello::jpeg
