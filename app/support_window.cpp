// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/support_window.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>

#include "app/controls.h"
#include "app/program_icon.h"
#include "app/window_fonts.h"
#include "base/error_policy.h"
#include "generated/build_info.h"

namespace vitrello {

namespace {

// Builds a fixed-size, non-modal dialog laid out in twips, which the caller's TwipsLayout converts
// to pixels. The constructor sets colours, size and position first, then creates the label and
// button and fills the label from SupportText. The button and Ctrl+W both end in CloseButtonClick,
// and closing also deletes the dialog.
constexpr double kWidth = 8580;   // twips
constexpr double kHeight = 4440;
const QString kParagraphBreak = "\r\n\r\n";
// The build's default place to report a problem (VITRELLO_REPORT_PROBLEMS), which the translations name
// in their language; a place the build was given is shown as given.
[[maybe_unused]] const char* const kDefaultReportPlace = QT_TRANSLATE_NOOP(
    "vitrello::Support",
    "the section \"Reporting problems\" of Vitrello's README (installed as share/doc/vitrello/README.md.gz)");

}  // namespace

QString Support::SupportText() {
  // The report place goes through tr() as well, so a default with a translation appears in the
  // user's language, while a string without one comes back unchanged.
  const QStringList paragraphs{
      tr("For technical support....."),
      tr("To report a problem or ask a question, see %1.").arg(tr(kReportProblems)),
      tr("Please name the version that Help > TechInfo shows, what you did and what happened, and attach the "
         "image when you can."),
      tr("Vitrello is free software, looked after by volunteers: there is no promise of an answer within a set "
         "time."),
      tr("It comes with NO WARRANTY and is licensed under the GNU General Public License, version 3 or later "
         "(the file COPYING)."),
  };
  return paragraphs.join(kParagraphBreak);
}

Support::Support(const TwipsLayout& twips, double screenWidthTwips, double screenHeightTwips, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(tr("Technical Support"));
  setWindowIcon(ProgramIcon());
  setFont(WindowFont());
  // The dialog must be created with new, and pointers to it or its children must not be used once
  // it has closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  QPalette colors = palette();
  // The background takes the palette's Base colour, the one text fields use, so it follows the
  // user's colour scheme.
  colors.setColor(QPalette::Window, colors.color(QPalette::Base));
  setPalette(colors);
  setAutoFillBackground(true);

  // On a screen 11520 twips high the top is (11520 - 4440) / 2 = 3540; a screen lower than the
  // window gives a negative top.
  double top = (screenHeightTwips - kHeight) / 2;
  double left = (screenWidthTwips - kWidth) / 2;
  setFixedSize(twips.ToPixelsX(kWidth), twips.ToPixelsY(kHeight));
  move(twips.ToPixelsX(left), twips.ToPixelsY(top));

  Label1 = new QLabel(this);
  Label1->setFont(LargeBoldFont());
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
  twips.Place(Label1, 180, 150, 8235, 3645);
  Closebutton = new QPushButton(tr("&Close"), this);
  twips.Place(Closebutton, 3900, 3900, 975, 405);
  Closebutton->setDefault(true);
  connect(Closebutton, &QPushButton::clicked, this, &Support::CloseButtonClick);
  // Ctrl+W closes it, as it closes the help window; Escape does as for every dialog.
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this), &QShortcut::activated, this,
          &Support::CloseButtonClick);

  QString text = SupportText();
  // replace() changes the string it is called on, so it works on a copy and the caption property
  // below keeps the "\r\n" breaks.
  Label1->setText(QString(text).replace("\r\n", "\n"));
  Label1->setProperty("caption", text);
}

void Support::CloseButtonClick() {
  ErrorRecord err;
  err.Arm();
  // Qt defers the deletion to the event loop, so the dialog still exists when close() returns
  // here.
  err.Skip([&] { close(); });
}

}  // namespace vitrello
