// SPDX-License-Identifier: GPL-3.0-or-later
#include "codecs/jpeg_errors.h"

#include <jerror.h>

#include <cstdio>

namespace vitrello::jpeg {
namespace {

[[noreturn]] void JumpWithLibjpegMessage(j_common_ptr info) {
  ErrorJump* errors = ErrorsOf(info);
  errors->manager.format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings that leave every pixel as the encoder wrote it.
bool LeavesPixelsAsWritten(int code) { return code == JWRN_EXTRANEOUS_DATA || code == JWRN_JFIF_MAJOR; }

// Warnings are counted, not printed; any other than those above stops decoding with its text.
void NoteMessage(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  ++info->err->num_warnings;
  if (LeavesPixelsAsWritten(info->err->msg_code)) return;
  ErrorJump* errors = ErrorsOf(info);
  info->err->format_message(info, errors->message);
  if (info->err->msg_code == JWRN_JPEG_EOF) {
    std::snprintf(errors->message, sizeof errors->message, "the file ends before the image data does");
  }
  std::longjmp(errors->jump, 1);
}

}  // namespace

void InstallErrorJump(ErrorJump& errors) {
  jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JumpWithLibjpegMessage;
  errors.manager.emit_message = NoteMessage;
  errors.message[0] = '\0';
}

}  // namespace vitrello::jpeg
