// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a file the way users do: a file dropped on the window, File > Recent, the Open dialog starting
// in the last folder used and listing every ending of each kind in both letter cases; and what the
// window keeps between runs (the recent files, the last folder, its size) in the settings, which the
// real program keeps in the user's standard place.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/qt_services.h"
#include "codecs/bmp_codec.h"
#include "tests/gui/scripted_services.h"

namespace vitrello::testing {
namespace {

const QString kTitle = "Vitrello v4.2";

class OpenWaysTest : public ::testing::Test {
 protected:
  // A w x 2 bitmap in one colour: pictures told apart by their widths.
  QString Bitmap(const std::string& name, int width = 2) {
    Image image;
    image.width = width;
    image.height = 2;
    image.palette = {Rgb{30, 60, 90}};
    image.pixels.assign(static_cast<std::size_t>(width) * 2, 0);
    const std::string path = files.File(name);
    WriteBytes(path, EncodeBmp(image));
    return QString::fromStdString(path);
  }
  // Drags `data` onto the window and drops it there; whether the window took it.
  bool Drop(const QMimeData& data) {
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
  }
  static QMimeData* Urls(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
  }
  QStringList RecentCaptions() {
    QStringList captions;
    for (QAction* item : form.mnuRecent->actions()) captions << item->text();
    return captions;
  }

  TempDir files;
  WindowHarness harness;
  GIFForm& form = harness.Form();
};

TEST_F(OpenWaysTest, AFileDroppedOnTheWindowOpensAndOfSeveralTheFirst) {
  const QString first = Bitmap("first.bmp", 3);
  const QString second = Bitmap("second.bmp", 5);
  harness.ShowActive();
  std::unique_ptr<QMimeData> one(Urls({QUrl::fromLocalFile(first)}));
  ASSERT_TRUE(Drop(*one));
  EXPECT_EQ(form.Caption(), kTitle + "  " + first);
  EXPECT_EQ(form.Instructions->text(), "Click and select the background area of the image.");
  EXPECT_TRUE(harness.dialogs.requests.empty());

  std::unique_ptr<QMimeData> two(Urls({QUrl::fromLocalFile(second), QUrl::fromLocalFile(first)}));
  ASSERT_TRUE(Drop(*two));
  EXPECT_EQ(form.Caption(), kTitle + "  " + second);
  EXPECT_EQ(form.state.ImageWidth, 5);
  EXPECT_EQ(form.Instructions->text(), "Click and select the background area of the image.  Only the first of the 2 "
                                       "files dropped was opened.");

  // What is not a local file is not taken.
  std::unique_ptr<QMimeData> web(Urls({QUrl("https://example.org/logo.gif")}));
  EXPECT_FALSE(Drop(*web));
  std::unique_ptr<QMimeData> text(new QMimeData);
  text->setText(first);
  EXPECT_FALSE(Drop(*text));
  EXPECT_EQ(form.Caption(), kTitle + "  " + second);
  EXPECT_TRUE(harness.messages.shown.empty());
}

// File > Recent: the last 8 files opened, newest first, kept for the next run; an item opens its file,
// and one whose file has gone leaves the list.
TEST_F(OpenWaysTest, RecentHoldsTheLastEightFilesOpened) {
  QStringList opened;
  for (int i = 0; i < 10; ++i) {
    opened.prepend(Bitmap("picture" + std::to_string(i) + ".bmp", i + 1));
    harness.dialogs.answers.push_back(opened.front());
    form.submenuopenClick();
  }
  harness.dialogs.answers.push_back(opened[3]);  // opened again: to the front, not twice
  form.submenuopenClick();
  opened.move(3, 0);
  const QStringList eight = opened.mid(0, 8);
  EXPECT_EQ(form.RecentFiles(), eight);
  EXPECT_EQ(harness.settings.values["recentFiles"].toStringList(), eight);
  ASSERT_TRUE(MenuEnabled(form.mnuRecent));
  EXPECT_EQ(RecentCaptions().size(), 8);
  EXPECT_EQ(RecentCaptions()[0], "&1 " + eight[0]);
  EXPECT_EQ(RecentCaptions()[7], "&8 " + eight[7]);

  // The next run lists them; its item opens the file without a dialog.
  WindowHarness next(harness.settings.values);
  GIFForm& later = next.Form();
  ASSERT_EQ(later.mnuRecent->actions().size(), 8);
  later.mnuRecent->actions()[2]->trigger();
  EXPECT_EQ(later.Caption(), kTitle + "  " + eight[2]);
  EXPECT_TRUE(next.dialogs.requests.empty());
  EXPECT_EQ(later.RecentFiles().front(), eight[2]);

  QFile::remove(eight[5]);
  later.mnuRecent->actions()[5]->trigger();
  ASSERT_EQ(next.messages.shown.size(), 1u);
  EXPECT_TRUE(next.messages.shown[0].text.startsWith("Cannot open file.\r\n" + eight[5]));
  EXPECT_EQ(later.Caption(), kTitle + "  " + eight[2]);
  EXPECT_FALSE(later.RecentFiles().contains(eight[5]));
  EXPECT_EQ(later.RecentFiles().size(), 7);
}

// The Open dialog starts in the folder of the last file opened or saved, in this run or the last one.
TEST_F(OpenWaysTest, TheOpenDialogStartsInTheLastFolderUsed) {
  ASSERT_TRUE(QDir(QString::fromStdString(files.Path().string())).mkpath("photos"));
  ASSERT_TRUE(QDir(QString::fromStdString(files.Path().string())).mkpath("web"));
  const QString photo = Bitmap("photos/photo.bmp");
  harness.dialogs.answers = {photo, std::nullopt};
  form.submenuopenClick();
  form.submenuopenClick();
  EXPECT_EQ(harness.dialogs.requests.back().initialFolder, QFileInfo(photo).absolutePath());

  harness.dialogs.answers = {photo, QString::fromStdString(files.File("web/photo.gif")), std::nullopt};
  form.submenuopenClick();
  harness.messages.answers = {kAnswerOk};  // no background chosen: save anyway
  form.mnuSaveASClick();
  form.submenuopenClick();
  EXPECT_EQ(harness.dialogs.requests.back().initialFolder, QString::fromStdString(files.File("web")));
  EXPECT_EQ(harness.settings.values["lastFolder"].toString(), QString::fromStdString(files.File("web")));
}

// The window's size when it closed is its size at the next start, as far as the screen holds it; the
// first start keeps the layout computed from the screen.
TEST_F(OpenWaysTest, TheWindowStartsAtTheSizeItLastHad) {
  const QSize first = form.size();
  form.show();
  form.resize(700, 480);
  QCoreApplication::processEvents();
  form.close();
  EXPECT_EQ(harness.settings.values["windowSize"].toSize(), QSize(700, 480));

  WindowHarness next(harness.settings.values);
  EXPECT_EQ(next.Form().size(), QSize(700, 480));
  EXPECT_EQ(next.Form().geometry().topLeft(), form.geometry().topLeft());
  WindowHarness huge(QVariantMap{{"windowSize", QSize(5000, 4000)}});
  EXPECT_LE(huge.Form().width() * 15, 12000);
  EXPECT_LE(huge.Form().height() * 15, 9000);
  WindowHarness fresh;
  EXPECT_EQ(fresh.Form().size(), first);
}

// The real Open dialog: it starts in the folder given, and its first filter lists every image of a
// phone's or a scanner's folder, matched letter case and all, as a desktop's own dialog matches.
TEST_F(OpenWaysTest, TheOpenDialogListsEveryEndingInBothLetterCases) {
  const std::vector<std::string> images{"plain.jpg", "IMG_0001.JPG", "photo.jpeg", "PHOTO2.JPEG", "old.jpe",
                                        "scan.tif",  "SCAN2.TIF",    "page.tiff",  "PAGE2.TIFF",  "logo.gif",
                                        "LOGO2.GIF", "art.png",      "icon.bmp",   "fax.pcx",     "web.webp",
                                        "WEB2.WEBP"};
  for (const std::string& name : images) WriteBytes(files.File(name), {1});
  WriteBytes(files.File("notes.txt"), {1});
  const QString folder = QString::fromStdString(files.Path().string());

  QString shownFolder;
  QStringList filters;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(50, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        shownFolder = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        dialog->reject();
      }
    });
  });
  QtFileDialogs dialogs;
  EXPECT_EQ(dialogs.AskOpen(form.state.OpenFilter, form.state.OpenPattern, folder), std::nullopt);
  EXPECT_EQ(shownFolder, folder);
  ASSERT_EQ(filters.size(), 8);
  EXPECT_TRUE(filters[3].startsWith("JPEG Files (*.jpg *.JPG *.jpeg *.JPEG *.jpe *.JPE)")) << filters[3].toStdString();
  EXPECT_TRUE(filters[4].startsWith("TIFF Files (*.tif *.TIF *.tiff *.TIFF)")) << filters[4].toStdString();
  EXPECT_TRUE(filters[7].startsWith("WebP Files (*.webp *.WEBP)")) << filters[7].toStdString();

  const QString all = filters[0];
  const QStringList patterns = all.mid(all.indexOf('(') + 1).chopped(1).split(' ');
  QStringList listed = QDir(folder).entryList(patterns, QDir::Files | QDir::CaseSensitive, QDir::Name);
  QStringList expected;
  for (const std::string& name : images) expected << QString::fromStdString(name);
  expected.sort();
  listed.sort();
  EXPECT_EQ(listed, expected);
}

// The program's settings go to the user's standard place (here the test run's XDG_CONFIG_HOME).
TEST(QtSettings, KeepTheirValuesInTheStandardPlace) {
  const QString file = qEnvironmentVariable("XDG_CONFIG_HOME") + "/vitrello/vitrello.conf";
  QFile::remove(file);
  QtSettings().SetValue("recentFiles", QStringList{"/tmp/a.gif", "/tmp/b.png"});
  EXPECT_TRUE(QFileInfo::exists(file));
  EXPECT_EQ(QtSettings().Value("recentFiles").toStringList(), (QStringList{"/tmp/a.gif", "/tmp/b.png"}));
  EXPECT_FALSE(QtSettings().Value("nothing").isValid());
  QFile::remove(file);
}

}  // namespace
}  // namespace vitrello::testing
