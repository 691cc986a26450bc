// SPDX-License-Identifier: GPL-3.0-or-later
// Options > Similar Colors and Options > Show Transparency: the tolerance and the connected choice that
// Save As applies to the chosen background (given in the dialog, or with Automatic found from the
// picture for each press), and the view's preview of the pixels the save makes transparent, drawn over
// the picture and never read back from it.
#include <QAction>
#include <QLabel>
#include <QLocale>
#include <cmath>

#include "app/main_window.h"
#include "app/similar_colors_dialog.h"
#include "base/conversions.h"
#include "transparency/automatic_choice.h"

namespace vitrello {

namespace {

// The help file's section on these two items.
const QString kHelpSection = "similar";

bool SamePicture(const Image& a, const Image& b) {
  return a.width == b.width && a.height == b.height && a.palette == b.palette && a.pixels == b.pixels;
}

bool BackgroundChosen(const GIFForm& form) { return !TrimSpaces(form.Backgroundbox->text().toStdString()).empty(); }

// After Automatic is switched on or off, the instruction line says what a press would say now.
void ShowAutomaticChange(GIFForm& form, bool automaticBefore) {
  if (form.state.AutomaticSimilarColors != automaticBefore && BackgroundChosen(form)) {
    form.Instructions->setText(form.SaveQuestionInstructions());
  }
}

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
  const bool automaticBefore = state.AutomaticSimilarColors;
  auto* dialog = new SimilarColorsDialog(before, automaticBefore, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &SimilarColorsDialog::ChoicesChanged, this, [this, dialog] {
    const bool automatic = state.AutomaticSimilarColors;
    state.SimilarColors = dialog->Choices();
    state.AutomaticSimilarColors = dialog->Automatic();
    ShowTransparencyPreview();
    ShowAutomaticChange(*this, automatic);
  });
  connect(dialog, &QDialog::rejected, this, [this, before, automaticBefore] {
    const bool automatic = state.AutomaticSimilarColors;
    state.SimilarColors = before;
    state.AutomaticSimilarColors = automaticBefore;
    ShowTransparencyPreview();
    ShowAutomaticChange(*this, automatic);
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
  if (!mnuShowTransparency->isChecked() || !ViewHasPicture() || !BackgroundChosen(*this) || state.TranspIndex < 0 ||
      state.TranspIndex > 255) {
    Picture1->SetCheckered({});
    return;
  }
  Picture1->SetCheckered(PixelsSavedTransparent(shownPicture_, state.TranspIndex, PressedPixel(), SavedSimilarColors()));
}

SimilarColors GIFForm::SavedSimilarColors() const {
  if (!state.AutomaticSimilarColors) return state.SimilarColors;
  const PixelPoint pressed = PressedPixel();
  const bool known = automaticChoice_ && automaticChoice_->pressed.x == pressed.x &&
                     automaticChoice_->pressed.y == pressed.y && SamePicture(automaticChoice_->picture, shownPicture_);
  if (!known) automaticChoice_ = AutomaticChoice{shownPicture_, pressed, AutomaticChoices(shownPicture_, pressed)};
  return automaticChoice_->chosen;
}

QString GIFForm::AutomaticChoiceNote(const SimilarColors& chosen) const {
  if (!state.AutomaticSimilarColors || !BackgroundChosen(*this)) return QString();
  const QString tolerance = QLocale().toString(chosen.tolerancePercent, 'f', 1);
  if (chosen.connected) {
    return tr("  Similar Colors, chosen from the picture: a tolerance of %1 %, only the background around the "
              "pressed point.")
        .arg(tolerance);
  }
  return tr("  Similar Colors, chosen from the picture: a tolerance of %1 %, in the whole picture.").arg(tolerance);
}

QString GIFForm::MergedColorsNote(const MergedColors& merged) {
  return tr("  To keep the pressed colour opaque outside the background, the two nearest colours were merged: "
            "index %1 now shows the colour of index %2.")
      .arg(merged.freed)
      .arg(merged.kept);
}

}  // namespace vitrello
