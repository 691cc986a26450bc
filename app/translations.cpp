// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <string>

namespace vitrello {

namespace {

// The context of the classic texts, as base/runtime_error.cpp marks them.
constexpr const char* kErrorContext = "RuntimeError";

// A translator of `name` for the language `language` in `folder`, installed in the application; none
// when the folder has no file for it.
QTranslator* Install(QCoreApplication& application, const QLocale& language, const QString& name,
                     const QString& folder) {
  auto* translator = new QTranslator(&application);
  if (folder.isEmpty() || !translator->load(language, name, "_", folder) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace

QString TranslationsFolder(const QString& programFolder) {
  for (const QString& folder : {programFolder + "/translations",
                                programFolder + "/" + VITRELLO_TRANSLATIONS_FROM_PROGRAM}) {
    if (QDir(folder).exists()) return QDir::cleanPath(folder);
  }
  return QString();
}

void LoadTranslations(QCoreApplication& application) {
  const QLocale system = QLocale::system();
  // As gettext does, a "C" or "POSIX" message locale takes no translation, whatever LANGUAGE says.
  if (system.language() == QLocale::C) return;
  const QString folder = TranslationsFolder(QCoreApplication::applicationDirPath());
  for (const QString& name : system.uiLanguages()) {
    const QLocale language(name);
    if (language.language() == QLocale::English || language.language() == QLocale::C) return;
    if (QTranslator* own = Install(application, language, "vitrello", folder)) {
      // Qt's texts in the language just found, so that the whole window speaks one language.
      Install(application, QLocale(own->language()), "qtbase", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
      return;
    }
  }
}

QString ErrorMessage(const RuntimeError& error) {
  const std::string classic(ErrorText(error.Number()));
  // The error's own text begins with its classic text; what follows (its file, its detail) stays as is.
  const std::string& whole = error.Text();
  const std::string rest = whole.starts_with(classic) ? whole.substr(classic.size()) : ": " + whole;
  return QCoreApplication::translate(kErrorContext, classic.c_str()) + QString::fromStdString(rest);
}

QString ErrorReason(const RuntimeError& error, const std::string& file) {
  if (error.Path() != file) return ErrorMessage(error);
  const std::string classic(ErrorText(error.Number()));
  const QString reason = QCoreApplication::translate(kErrorContext, classic.c_str());
  if (error.Detail().empty()) return reason;
  return reason + ": " + QString::fromStdString(error.Detail());
}

}  // namespace vitrello
