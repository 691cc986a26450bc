// SPDX-License-Identifier: GPL-3.0-or-later
// Options > Similar Colors and Options > Show Transparency: the tolerance and the connected choice that
// Save As applies to the chosen background, and the view's preview of the pixels the save makes
// transparent, drawn over the picture and never read back from it.
#include <QAction>
#include <QLabel>
#include <cmath>

#include "app/main_window.h"
#include "app/similar_colors_dialog.h"
#include "base/conversions.h"

namespace vitrello {

namespace {

// The help file's section on these two items.
const QString kHelpSection = "similar";

}  // namespace

// The dialog opens over the window without blocking it, and applies each change at once so that the
// preview follows; Cancel restores the choices it opened with.
void GIFForm::mnuSimilarColorsClick() {
  if (similarColors_) {
    similarColors_->raise();
    similarColors_->activateWindow();
    return;
  }
  const SimilarColors before = state.SimilarColors;
  auto* dialog = new SimilarColorsDialog(before, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &SimilarColorsDialog::ChoicesChanged, this, [this, dialog] {
    state.SimilarColors = dialog->Choices();
    ShowTransparencyPreview();
  });
  connect(dialog, &QDialog::rejected, this, [this, before] {
    state.SimilarColors = before;
    ShowTransparencyPreview();
  });
  connect(dialog, &SimilarColorsDialog::HelpRequested, this,
          [this] { services_.help->OpenAt(state.HelpFile, kHelpSection); });
  similarColors_ = dialog;
  dialog->open();
}

void GIFForm::mnuShowTransparencyClick() { ShowTransparencyPreview(); }

PixelPoint GIFForm::PressedPixel() const {
  return PixelPoint{static_cast<std::int64_t>(std::floor(state.ClickX / twips_.PerPixelX())),
                    static_cast<std::int64_t>(std::floor(state.ClickY / twips_.PerPixelY()))};
}

void GIFForm::ShowTransparencyPreview() {
  const bool chosen = !TrimSpaces(Backgroundbox->text().toStdString()).empty();
  if (!mnuShowTransparency->isChecked() || !ViewHasPicture() || !chosen || state.TranspIndex < 0 ||
      state.TranspIndex > 255) {
    Picture1->SetCheckered({});
    return;
  }
  Picture1->SetCheckered(PixelsSavedTransparent(shownPicture_, state.TranspIndex, PressedPixel(), state.SimilarColors));
}

QString GIFForm::MergedColorsNote(const MergedColors& merged) {
  return tr("  To keep the pressed colour opaque outside the background, the two nearest colours were merged: "
            "index %1 now shows the colour of index %2.")
      .arg(merged.freed)
      .arg(merged.kept);
}

}  // namespace vitrello
