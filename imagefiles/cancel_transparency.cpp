// Options > Cancel Transparency: switches the transparency flag of the GIF file that the file dialog
// last named off again, after a question.
#include "app/main_window.h"
#include "base/error_policy.h"
#include "imagefiles/gif_transparency.h"

namespace vitrello {

void GIFForm::mnuDeleteTransClick() {
  ErrorRecord err;
  err.GoToEndBlock();
  std::optional<GifTransparencyFile> file;
  RunToEndBlock(err, [&] {
    file.emplace(dialogcontrol.FileName.toStdString());
    if (!file->HasExtensionAt781()) {
      MsgBox("The image is not a version 89a or it is corrupt.", kExclamation);
      return;
    }
    if (!file->HasTransparencyOn()) return;
    if (MsgBox("Are you sure you want to delete the transparency?", kOkCancel + kQuestion, "Transparency") ==
        kAnswerOk) {
      file->ClearTransparencyFlag();
    }
  });
  if (file) {
    // A failing close does not stop the command; it is reported like any other failure.
    auto closeError = RunToEndBlock([&] { file->Close(); });
    if (closeError && !err.Recorded()) err.Record(*closeError);
  }
  if (err.Recorded()) MsgBox(QString::fromStdString(err.Error()->Text()), kOkOnly);
}

}  // namespace vitrello
