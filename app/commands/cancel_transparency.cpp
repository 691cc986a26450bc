// Options > Cancel Transparency: switches the transparency flag of the first image of the GIF 89a file
// that the file dialog last named off again, after a question.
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
    GifTransparency found = file->FindTransparency();
    if (found == GifTransparency::kNotGif89a) {
      MsgBox("The image is not a version 89a or it is corrupt.", kExclamation);
      return;
    }
    if (found == GifTransparency::kOff) return;
    if (MsgBox("Are you sure you want to delete the transparency?", kOkCancel + kQuestion, "Transparency") ==
        kAnswerOk) {
      file->ClearTransparency();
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
