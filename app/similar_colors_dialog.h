// SPDX-License-Identifier: GPL-3.0-or-later
// The Similar Colors dialog: the tolerance (a slider and a spin box, 0-100 %), whether only the
// background around the pressed point becomes transparent, and Automatic, which leaves both to the
// picture and greys them out while it is on. It reports each change as it is made, so that the window
// can show its effect; F1 asks for the help at its section.
#pragma once

#include <QDialog>

#include "transparency/similar_colors.h"

class QCheckBox;
class QDialogButtonBox;
class QSlider;
class QSpinBox;

namespace vitrello {

class SimilarColorsDialog : public QDialog {
  Q_OBJECT

 public:
  SimilarColorsDialog(const SimilarColors& choices, bool automatic, QWidget* parent);

  // The choices as the dialog's controls now show them; the tolerance in whole percents.
  SimilarColors Choices() const;
  // Whether Automatic is checked.
  bool Automatic() const;

  QCheckBox* AutomaticBox = nullptr;
  QSlider* ToleranceSlider = nullptr;
  QSpinBox* ToleranceBox = nullptr;
  QCheckBox* OnlyBackground = nullptr;
  QDialogButtonBox* Buttons = nullptr;

 signals:
  void ChoicesChanged();
  void HelpRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The tolerance and the connected choice are greyed out while Automatic is checked.
  void EnableChoices();
};

}  // namespace vitrello
