// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/similar_colors_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace vitrello {

// Lets the user choose a tolerance and whether only the connected background is meant, or leave
// both to the automatic choice. The controls themselves hold the state: Choices and Automatic read
// it from them at any time, and ChoicesChanged tells a listener when to read again. The initial
// values are set before the signals are connected, so that building the dialog reports no change.
SimilarColorsDialog::SimilarColorsDialog(const SimilarColors& choices, bool automatic, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(tr("Similar Colors"));
  // The controls hold whole percents, so a fraction is rounded: 12.5 is shown, and given back by
  // Choices, as 13.
  const int tolerance = static_cast<int>(std::lround(choices.tolerancePercent));

  auto* label = new QLabel(tr("&Tolerance:"), this);
  ToleranceSlider = new QSlider(Qt::Horizontal, this);
  ToleranceSlider->setRange(0, static_cast<int>(kMaxTolerancePercent));
  ToleranceSlider->setPageStep(5);
  ToleranceSlider->setValue(tolerance);
  ToleranceBox = new QSpinBox(this);
  // The range comes before the value, which the spin box would otherwise clamp to its default
  // maximum of 99.
  ToleranceBox->setRange(0, static_cast<int>(kMaxTolerancePercent));
  ToleranceBox->setSuffix(tr(" %"));
  ToleranceBox->setValue(tolerance);
  label->setBuddy(ToleranceBox);
  OnlyBackground = new QCheckBox(tr("Only the &background around the pressed point"), this);
  OnlyBackground->setChecked(choices.connected);
  auto* hint = new QLabel(tr("At 0 % only the pressed colour becomes transparent."), this);
  AutomaticBox = new QCheckBox(tr("&Automatic: the tolerance and the background found from the picture"), this);
  AutomaticBox->setChecked(automatic);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* toleranceRow = new QHBoxLayout;
  toleranceRow->addWidget(label);
  toleranceRow->addWidget(ToleranceSlider, 1);
  toleranceRow->addWidget(ToleranceBox);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(toleranceRow);
  layout->addWidget(hint);
  layout->addWidget(OnlyBackground);
  layout->addWidget(AutomaticBox);
  layout->addWidget(Buttons);
  // The toggled signal is not connected yet, so the first enabled state is set by hand.
  EnableChoices();

  // The two connections do not chase each other, since setting an unchanged value emits nothing:
  // the slider at 30 sets the box to 30, which sets the slider to 30 again, and there it ends.
  connect(ToleranceSlider, &QSlider::valueChanged, ToleranceBox, &QSpinBox::setValue);
  connect(ToleranceBox, &QSpinBox::valueChanged, ToleranceSlider, &QSlider::setValue);
  // The spin box follows the slider and the other way round; the box alone reports the change.
  connect(ToleranceBox, &QSpinBox::valueChanged, this, &SimilarColorsDialog::ChoicesChanged);
  connect(OnlyBackground, &QCheckBox::toggled, this, &SimilarColorsDialog::ChoicesChanged);
  // Connected before ChoicesChanged, so that the controls are already enabled or disabled when a
  // listener hears of the switch.
  connect(AutomaticBox, &QCheckBox::toggled, this, &SimilarColorsDialog::EnableChoices);
  connect(AutomaticBox, &QCheckBox::toggled, this, &SimilarColorsDialog::ChoicesChanged);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// F1 reaches the dialog from whichever of its controls has the focus, since none of them takes it.
void SimilarColorsDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    emit HelpRequested();
    return;
  }
  // Other keys, F1 with a modifier among them, go to QDialog, which closes on Escape and presses
  // the default button on Enter.
  QDialog::keyPressEvent(event);
}

SimilarColors SimilarColorsDialog::Choices() const {
  return SimilarColors{static_cast<double>(ToleranceBox->value()), OnlyBackground->isChecked()};
}

bool SimilarColorsDialog::Automatic() const { return AutomaticBox->isChecked(); }

// Disabling leaves the values as they are, so they return when the automatic choice is switched
// off.
void SimilarColorsDialog::EnableChoices() {
  for (QWidget* choice : std::initializer_list<QWidget*>{ToleranceSlider, ToleranceBox, OnlyBackground}) {
    choice->setEnabled(!AutomaticBox->isChecked());
  }
}

}  // namespace vitrello
