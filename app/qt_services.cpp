// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qt_services.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include "app/help_window.h"
#include "app/qimage_convert.h"
#include "base/twips.h"

namespace vitrello {

namespace {

// Carries out the window's requests to the desktop with Qt and turns Qt's answers back into the
// program's own terms. Message styles and filter strings are translated on the way in, buttons and
// pictures on the way out; a cancelled file dialog or a clipboard without a picture gives an empty
// optional. Dialogs are built for each request under the active window, whereas the settings
// object and the help window are kept between calls.
QMessageBox::Icon IconOf(int style) {
  // The icon is a value within these bits, not a flag of its own: 48 contains the bit of 32, so
  // the masked value is compared whole. Style 35 gives 35 & 0x70 = 32, a question, and in
  // ButtonsOf 35 & 0x7 = 3, Yes, No and Cancel.
  switch (style & 0x70) {
    case kQuestion: return QMessageBox::Question;
    case kExclamation: return QMessageBox::Warning;
    case kInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButtons ButtonsOf(int style) {
  switch (style & 0x7) {
    case kOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case kYesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
  }
}

int AnswerOf(int button) {
  switch (button) {
    case QMessageBox::Cancel: return kAnswerCancel;
    case QMessageBox::Yes: return kAnswerYes;
    case QMessageBox::No: return kAnswerNo;
    default: return kAnswerOk;
  }
}

// Both letter cases of each pattern, so that "LOGO.GIF" is listed under "*.gif".
QString BothCases(const QString& patterns) {
  QStringList all;
  for (const QString& pattern : patterns.split(';', Qt::SkipEmptyParts)) {
    all << pattern << pattern.toUpper();
  }
  // A pattern without letters, such as "*.*", equals its upper-case form and would be listed
  // twice.
  all.removeDuplicates();
  return all.join(' ');
}

QWidget* DialogParent() { return QApplication::activeWindow(); }

}  // namespace

int QtMessageBoxes::Show(const QString& text, int style, const QString& title) {
  QString shown = text;
  // The box's text breaks lines at "\n" alone, so the carriage returns are taken out.
  shown.replace("\r\n", "\n");
  QMessageBox box(IconOf(style), title, shown, ButtonsOf(style), DialogParent());
  return AnswerOf(box.exec());
}

// Reads the parts in pairs; a last description without a pattern is dropped. "GIF files
// (*.gif)|*.gif" becomes "GIF files (*.gif *.GIF)".
QStringList QtNameFilters(const QString& filter) {
  QStringList parts = filter.split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    int bracket = description.indexOf('(');
    // Cuts off patterns already written in the description, since Qt takes the bracketed part as
    // the filter and the line below adds its own. A description that starts with the bracket is
    // kept whole.
    if (bracket > 0) description = description.left(bracket).trimmed();
    filters << description + " (" + BothCases(parts[i + 1]) + ")";
  }
  return filters;
}

std::optional<QString> QtFileDialogs::AskOpen(const QString& filter, const QString& initialName,
                                              const QString& initialFolder) {
  QFileDialog dialog(DialogParent());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (!initialFolder.isEmpty()) dialog.setDirectory(initialFolder);
  QStringList filters = QtNameFilters(filter);
  if (initialName.contains('*') || initialName.contains('?')) {
    // A file name with wildcards lists every kind it names at once.
    filters.prepend(QCoreApplication::translate("vitrello::QtFileDialogs", "All images") + " (" +
                    BothCases(initialName) + ")");
  } else if (!initialName.isEmpty()) {
    dialog.selectFile(initialName);
  }
  // Set once the list is complete, so that the combined entry, when there is one, stands first.
  dialog.setNameFilters(filters);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

void ConfigureSaveDialog(QFileDialog& dialog, const QString& filter, const QString& initialName) {
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Lets the user type the name of a file that does not exist yet.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(QtNameFilters(filter));
  // The dialog asks before it replaces an existing file (the option DontConfirmOverwrite stays off).
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  if (!initialName.isEmpty()) dialog.selectFile(initialName);
}

std::optional<QString> QtFileDialogs::AskSave(const QString& filter, const QString& initialName) {
  QFileDialog dialog(DialogParent());
  ConfigureSaveDialog(dialog, filter, initialName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

void QtClipboard::SetBitmap(const Image& image) { QGuiApplication::clipboard()->setImage(ToQImage(image)); }

std::optional<Image> QtClipboard::Bitmap() const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return std::nullopt;
  return ClipboardPicture(*data);
}

std::optional<Image> ClipboardPicture(const QMimeData& data) {
  QImage picture;
  if (data.hasImage()) picture = qvariant_cast<QImage>(data.imageData());
  // Tried only while there is no picture: a format that Qt cannot decode leaves it null and the
  // next one gets its turn, and the first that decodes ends the loop.
  for (const QString& format : data.formats()) {
    if (!picture.isNull()) break;
    if (format.startsWith("image/")) picture = QImage::fromData(data.data(format));
  }
  if (picture.isNull()) return std::nullopt;
  return FromQImage(picture);
}

QtSettings::QtSettings()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "vitrello", "vitrello")) {}

QVariant QtSettings::Value(const QString& key) const { return settings_->value(key); }

void QtSettings::SetValue(const QString& key, const QVariant& value) {
  settings_->setValue(key, value);
  // Writes the change out at once instead of at some later time, and takes in what other processes
  // have stored.
  settings_->sync();
}

void QtHelpViewer::Open(const QString& helpFile) { OpenAt(helpFile, QString()); }

void QtHelpViewer::OpenAt(const QString& helpFile, const QString& section) {
  // The QPointer turns null when the window is deleted, so the next request builds a new one. A
  // window that still exists is not placed again and stays where the user moved it.
  if (!window_) {
    window_ = new HelpWindow;
    // On the screen of the window the user asked from.
    QWidget* asking = QApplication::activeWindow();
    window_->PlaceOn(asking ? *asking->screen() : *QGuiApplication::primaryScreen());
  }
  window_->ShowFile(helpFile);
  window_->show();
  window_->raise();
  window_->activateWindow();
  // Comes after ShowFile, because the section belongs to the file just loaded. Open passes an
  // empty name here.
  window_->ShowSection(section);
}

// The whole screen counts, panels included. At 96 dots per inch a pixel is 1440 / 96 = 15 twips,
// so 1920 pixels make 28800.
double QtDisplay::ScreenWidthTwips() const {
  return QGuiApplication::primaryScreen()->geometry().width() * TwipsPerPixelX();
}

double QtDisplay::ScreenHeightTwips() const {
  return QGuiApplication::primaryScreen()->geometry().height() * TwipsPerPixelY();
}

double QtDisplay::TwipsPerPixelX() const {
  return TwipsPerPixel(QGuiApplication::primaryScreen()->logicalDotsPerInchX());
}

double QtDisplay::TwipsPerPixelY() const {
  return TwipsPerPixel(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
}

int QtDisplay::BitsPerPixel() const { return QGuiApplication::primaryScreen()->depth(); }

}  // namespace vitrello
