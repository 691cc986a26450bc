// SPDX-License-Identifier: GPL-3.0-or-later
// Options > Cancel Transparency: switches the transparency flag of the first image of the GIF 89a file
// that the file dialog last named off again, and of every later frame of an animation, after a question.
#include "app/main_window.h"
#include "base/error_policy.h"
#include "transparency/gif_transparency.h"

namespace vitrello {

void GIFForm::mnuDeleteTransClick() {
  ErrorRecord err;
  err.Arm();
  std::optional<GifTransparencyFile> file;
  // Each way out of the steps comes to the close below: none of them leaves the routine.
  RunToEndBlock(err, [&] {
    file.emplace(dialogcontrol.FileName.toStdString());
    GifTransparency found = file->FindTransparency();
    if (found == GifTransparency::kNotGif89a) {
      MsgBox(tr("The image is not a version 89a or it is corrupt."), kExclamation);
    } else if (found == GifTransparency::kOn &&
               MsgBox(tr("Are you sure you want to delete the transparency?"), kOkCancel + kQuestion,
                      tr("Transparency")) == kAnswerOk) {
      file->ClearTransparency();
    }
    return StepsEnd::kRanThrough;
  });
  if (file) {
    // A failing close does not stop the command; it is reported like any other failure, unless one
    // came before it.
    ErrorRecord closing;
    closing.Skip([&] { file->Close(); });
    if (closing.Recorded() && !err.Recorded()) err.Record(*closing.Error());
  }
  ShowError(err);
}

}  // namespace vitrello
