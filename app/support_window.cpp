#include "app/support_window.h"

#include <QLabel>
#include <QPushButton>

#include "app/controls.h"
#include "app/toolbar_pictures.h"
#include "app/window_fonts.h"
#include "base/error_policy.h"

namespace vitrello {

namespace {

constexpr double kWidth = 8580;   // twips
constexpr double kHeight = 4440;
const QString kParagraphBreak = "\r\n\r\n";

// Where support is reached; one place to change them.
const QString kIssueTracker = "https://github.com/vitrello/vitrello/issues";
const QString kSupportMail = "support@vitrello.example";
const QString kReleaseNotes = "https://github.com/vitrello/vitrello/releases";

}  // namespace

QString Support::SupportText() {
  const QStringList paragraphs{
      "For technical support.....",
      "During the first 90 days after you install Vitrello, report a problem on the project's issue "
      "tracker, " + kIssueTracker + ", or write to " + kSupportMail + ".",
      "After 90 days, technical support is given by e-mail at " + kSupportMail +
          ". Please name the version that Help > TechInfo shows.",
      "Requests are normally answered within 24 hours.",
      "News and upgrade announcements appear in the project's newsletter, the release notes at " +
          kReleaseNotes + ".",
  };
  return paragraphs.join(kParagraphBreak);
}

Support::Support(const TwipsLayout& twips, double screenWidthTwips, double screenHeightTwips, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Technical Support");
  setWindowIcon(QIcon(QPixmap::fromImage(ProgramIcon())));
  setFont(WindowFont());
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  QPalette colors = palette();
  colors.setColor(QPalette::Window, colors.color(QPalette::Base));
  setPalette(colors);
  setAutoFillBackground(true);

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
  Closebutton = new QPushButton("&Close", this);
  twips.Place(Closebutton, 3900, 3900, 975, 405);
  Closebutton->setDefault(true);
  connect(Closebutton, &QPushButton::clicked, this, &Support::CloseButtonClick);

  QString text = SupportText();
  Label1->setText(QString(text).replace("\r\n", "\n"));
  Label1->setProperty("caption", text);
}

void Support::CloseButtonClick() {
  ErrorRecord err;
  err.Arm();
  err.Skip([&] { close(); });
}

}  // namespace vitrello
