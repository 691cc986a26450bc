// SPDX-License-Identifier: GPL-3.0-or-later
// The window in other languages: each translation is complete against the template that lupdate makes
// from the sources, and the window started under a German or French locale speaks that language (its
// own texts and Qt's), while English and "C" locales keep every text as written.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/similar_colors_dialog.h"
#include "app/support_window.h"
#include "app/translations.h"
#include "tests/gui/scripted_services.h"

namespace vitrello::testing {
namespace {

// One message of a .ts file: its translation, and whether lupdate or a translator left it unfinished
// (or lupdate marked it as gone from the sources).
struct TsMessage {
  QString translation;
  QString type;
};

struct TsFile {
  QString language;
  std::map<std::pair<QString, QString>, TsMessage> messages;  // by context and source text
};

TsFile ReadTs(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  TsFile ts;
  QXmlStreamReader xml(&file);
  QString context;
  QString source;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == u"TS") {
      ts.language = xml.attributes().value("language").toString();
    } else if (xml.name() == u"name") {
      context = xml.readElementText();
    } else if (xml.name() == u"source") {
      source = xml.readElementText();
    } else if (xml.name() == u"translation") {
      TsMessage message;
      message.type = xml.attributes().value("type").toString();
      message.translation = xml.readElementText();
      EXPECT_FALSE(ts.messages.count({context, source})) << "twice: " << source.toStdString();
      ts.messages[{context, source}] = message;
    }
  }
  EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
  return ts;
}

// What a translation must keep of its source: the placeholders, the access key, the line breaks and the
// spaces at either end (which join it to the texts around it).
struct Shape {
  std::multiset<QString> placeholders;
  int accessKeys = 0;
  int lineBreaks = 0;
  int leadingSpaces = 0;
  int trailingSpaces = 0;
  bool operator==(const Shape&) const = default;
};

Shape ShapeOf(const QString& text) {
  Shape shape;
  static const QRegularExpression placeholder("%[1-9]");
  for (const QRegularExpressionMatch& match : placeholder.globalMatch(text)) {
    shape.placeholders.insert(match.captured());
  }
  shape.accessKeys = static_cast<int>(QString(text).remove("&&").count('&'));
  shape.lineBreaks = static_cast<int>(text.count('\n'));
  while (shape.leadingSpaces < text.size() && text[shape.leadingSpaces].isSpace()) ++shape.leadingSpaces;
  while (shape.trailingSpaces < text.size() && text[text.size() - 1 - shape.trailingSpaces].isSpace()) {
    ++shape.trailingSpaces;
  }
  return shape;
}

std::string Describe(const Shape& shape) {
  QStringList placeholders(shape.placeholders.begin(), shape.placeholders.end());
  return QString("placeholders [%1], %2 access keys, %3 line breaks, %4 leading and %5 trailing spaces")
      .arg(placeholders.join(' '))
      .arg(shape.accessKeys)
      .arg(shape.lineBreaks)
      .arg(shape.leadingSpaces)
      .arg(shape.trailingSpaces)
      .toStdString();
}

TEST(Translations, EachLanguageTranslatesEveryTextOfTheTemplate) {
  const TsFile pattern = ReadTs(VITRELLO_TRANSLATION_TEMPLATE);
  // The template holds the window's texts and the errors' classic texts, each once.
  EXPECT_GT(pattern.messages.size(), 90u);
  EXPECT_TRUE(pattern.messages.count({"vitrello::GIFForm", "&File"}));
  EXPECT_TRUE(pattern.messages.count({"RuntimeError", "File not found"}));

  const QDir folder(QString::fromStdString(SourceFile("translations")));
  const QStringList files = folder.entryList({"vitrello_*.ts"}, QDir::Files, QDir::Name);
  EXPECT_EQ(files, (QStringList{"vitrello_de.ts", "vitrello_fr.ts"}));
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    const TsFile ts = ReadTs(folder.filePath(name));
    EXPECT_EQ("vitrello_" + ts.language + ".ts", name);
    // The program loads what lrelease made of it.
    EXPECT_TRUE(QFileInfo::exists(QCoreApplication::applicationDirPath() + "/translations/vitrello_" + ts.language +
                                  ".qm"));
    for (const auto& [key, unused] : pattern.messages) {
      const auto found = ts.messages.find(key);
      const std::string where = key.first.toStdString() + ": \"" + key.second.toStdString() + "\"";
      if (found == ts.messages.end()) {
        ADD_FAILURE() << "missing " << where;
        continue;
      }
      const TsMessage& message = found->second;
      EXPECT_TRUE(message.type.isEmpty()) << message.type.toStdString() << " " << where;
      EXPECT_FALSE(message.translation.trimmed().isEmpty()) << "empty " << where;
      const Shape source = ShapeOf(key.second);
      const Shape translation = ShapeOf(message.translation);
      EXPECT_TRUE(source == translation) << where << "\n  source: " << Describe(source)
                                         << "\n  translation: " << Describe(translation);
    }
    for (const auto& [key, message] : ts.messages) {
      EXPECT_TRUE(pattern.messages.count(key))
          << "no longer in the sources: " << key.first.toStdString() << ": \"" << key.second.toStdString() << "\"";
    }
  }
}

// The texts that show which language the window speaks, in each language it has.
struct LanguageTexts {
  QString code;
  QString fileMenu;
  QString firstInstructions;
  QString cannotOpen;
  QString fileNotFound;  // the classic text of error 53
  QString qtCancel;      // Qt's own: the Similar Colors dialog's Cancel button
  QString supportTitle;
};

const std::vector<LanguageTexts>& Languages() {
  static const std::vector<LanguageTexts> languages{
      {"en", "&File", "Open an image file from the File menu.", "Cannot open file.", "File not found", "Cancel",
       "Technical Support"},
      {"de", "&Datei", "Öffnen Sie eine Bilddatei über das Menü „Datei“.", "Die Datei kann nicht geöffnet werden.",
       "Datei nicht gefunden", "Abbrechen", "Technische Unterstützung"},
      {"fr", "&Fichier", "Ouvrez un fichier image depuis le menu Fichier.", "Impossible d’ouvrir le fichier.",
       "Fichier introuvable", "Annuler", "Support technique"},
  };
  return languages;
}

// The language the test that runs this one expects; English when run alone.
const LanguageTexts& ExpectedLanguage() {
  const char* code = std::getenv("VITRELLO_TEST_LANGUAGE");
  for (const LanguageTexts& language : Languages()) {
    if (language.code == (code ? code : "en")) return language;
  }
  ADD_FAILURE() << "no texts for the language " << code;
  return Languages()[0];
}

QChar AccessKey(const QString& caption) {
  const int at = QString(caption).replace("&&", "__").indexOf('&');
  return at >= 0 && at + 1 < caption.size() ? caption[at + 1].toLower() : QChar();
}

// Every caption of `captions` has an access key of its own.
void ExpectDistinctAccessKeys(const QStringList& captions) {
  std::set<QChar> keys;
  for (const QString& caption : captions) {
    const QChar key = AccessKey(caption);
    EXPECT_FALSE(key.isNull()) << "no access key: " << caption.toStdString();
    EXPECT_TRUE(keys.insert(key).second) << "access key taken twice: " << caption.toStdString() << " in "
                                         << captions.join(", ").toStdString();
  }
}

QStringList ItemCaptions(const QMenu* menu) {
  QStringList captions;
  for (const QAction* item : menu->actions()) {
    if (!item->isSeparator()) captions << item->text();
  }
  return captions;
}

// The caption is drawn whole inside its control: on one line, or wrapped within its height.
void ExpectCaptionFits(const QWidget* control, const QString& caption, bool wrapped, int margin = 0) {
  const QFontMetrics metrics(control->font());
  const QString shown = QString(caption).remove(QRegularExpression("&(?!&)"));
  const int room = control->width() - margin;
  if (wrapped) {
    const QRect box = metrics.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, shown);
    EXPECT_LE(box.height(), control->height()) << shown.toStdString();
  } else {
    EXPECT_LE(metrics.horizontalAdvance(shown), room) << shown.toStdString();
  }
}

// Run alone, under an English or "C" locale, and by the test below under each language's locale.
TEST(WindowLanguage, FollowsTheSystemLocale) {
  const LanguageTexts& expected = ExpectedLanguage();
  WindowHarness harness;
  GIFForm& form = harness.Form();
  EXPECT_EQ(form.mnuFile->title(), expected.fileMenu);
  EXPECT_EQ(form.Instructions->text(), expected.firstInstructions);

  // The dialogs' filter keeps its form: seven kinds, each caption followed by its first pattern in brackets.
  const QStringList filter = form.state.OpenFilter.split('|');
  ASSERT_EQ(filter.size(), 14);
  for (int i = 0; i < 14; i += 2) {
    EXPECT_EQ(filter[i].count('('), 1) << filter[i].toStdString();
    EXPECT_TRUE(filter[i].endsWith("(" + filter[i + 1].split(';').first() + ")")) << filter[i].toStdString();
  }

  // A message box of the window's own, and an engine error translated by its number.
  TempDir files;
  const QString missing = QString::fromStdString(files.File("missing.gif"));
  harness.dialogs.answers = {missing};
  form.submenuopenClick();
  form.dialogcontrol.FileName = missing;
  form.mnuDeleteTransClick();
  EXPECT_EQ(harness.MessageTexts(),
            (std::vector<QString>{expected.cannotOpen + "\r\n" + missing + "\r\n" + expected.fileNotFound,
                                  expected.fileNotFound + ": " + missing}));

  // Qt's own texts in the same language.
  form.mnuSimilarColorsClick();
  ASSERT_NE(form.SimilarColorsWindow(), nullptr);
  EXPECT_EQ(form.SimilarColorsWindow()->Buttons->button(QDialogButtonBox::Cancel)->text(), expected.qtCancel);
  form.SimilarColorsWindow()->close();

  // Access keys stay distinct: the menu bar's with the background buttons', and each menu's items.
  QStringList windowKeys;
  for (QMenu* menu : {form.mnuFile, form.mnuEdit, form.mnuOptions, form.mnuHelp}) {
    windowKeys << menu->title();
    ExpectDistinctAccessKeys(ItemCaptions(menu));
  }
  for (int i : {0, 2, 3}) windowKeys << form.Backgroundbutton[i]->text();
  ExpectDistinctAccessKeys(windowKeys);

  // The captions of the fixed-size controls fit them.
  for (QLabel* label : {form.Label2, form.Label4, form.Label5, form.Label6, form.Label7}) {
    ExpectCaptionFits(label, label->text(), false);
  }
  ExpectCaptionFits(form.Label1, form.Label1->text(), true);
  ExpectCaptionFits(form.Label1, GIFForm::tr("Change to optional:"), true);
  for (int i : {0, 2, 3}) ExpectCaptionFits(form.Backgroundbutton[i], form.Backgroundbutton[i]->text(), false, 6);
  ExpectCaptionFits(form.Command1, form.Command1->text(), false, 6);
  ExpectCaptionFits(form.Frame1, form.Frame1->title(), false, 12);
  form.mnuTechSupportClick();
  ASSERT_NE(form.SupportWindow(), nullptr);
  EXPECT_EQ(form.SupportWindow()->windowTitle(), expected.supportTitle);
  ExpectCaptionFits(form.SupportWindow()->Label1, form.SupportWindow()->Label1->text(), true);
  form.SupportWindow()->close();
}

// The program run again in each locale: the language it must speak there. A "C" locale and English ahead
// of a translated language in LANGUAGE keep the texts as written.
TEST(WindowLanguage, EachTranslationLoadsUnderItsLocale) {
  struct Case {
    std::string environment;
    std::string language;
  };
  const std::vector<Case> cases{
      {"LANG=de_DE.UTF-8", "de"},
      {"LANG=fr_FR.UTF-8", "fr"},
      {"LC_ALL=de_AT.UTF-8 LANG=fr_FR.UTF-8", "de"},
      {"LANG=de_DE.UTF-8 LC_MESSAGES=fr_CA.UTF-8", "fr"},
      {"LANG=en_US.UTF-8 LANGUAGE=es:fr:de", "fr"},
      {"LANG=en_GB.UTF-8", "en"},
      {"LANG=de_DE.UTF-8 LANGUAGE=en:de", "en"},
      {"LANG=C LANGUAGE=de", "en"},
      {"LANG=C.UTF-8", "en"},
  };
  const std::string program = QCoreApplication::applicationFilePath().toStdString();
  for (const Case& c : cases) {
    CommandResult child = vitrello::testing::Run("env -u LANG -u LC_ALL -u LC_MESSAGES -u LANGUAGE " + c.environment +
                              " VITRELLO_TEST_LANGUAGE=" + c.language + " " + Quote(program) +
                              " --gtest_filter=WindowLanguage.FollowsTheSystemLocale 2>&1");
    EXPECT_EQ(child.exitCode, 0) << c.environment << ":\n" << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test."), std::string::npos) << c.environment << ":\n" << child.output;
  }
}

// The build tree's translations lie beside the program; an installed program reaches the data folder.
TEST(WindowLanguage, FindsTheTranslationsOfTheBuildAndOfAnInstall) {
  EXPECT_EQ(TranslationsFolder(QCoreApplication::applicationDirPath()),
            QCoreApplication::applicationDirPath() + "/translations");
  TempDir prefix;
  const QString root = QString::fromStdString(prefix.Path().string());
  ASSERT_TRUE(QDir().mkpath(root + "/lib/vitrello"));
  EXPECT_EQ(TranslationsFolder(root + "/lib/vitrello"), QString());
  ASSERT_TRUE(QDir().mkpath(root + "/share/vitrello/translations"));
  EXPECT_EQ(TranslationsFolder(root + "/lib/vitrello"), root + "/share/vitrello/translations");
}

}  // namespace
}  // namespace vitrello::testing
