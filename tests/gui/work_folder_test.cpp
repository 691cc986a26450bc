// SPDX-License-Identifier: GPL-3.0-or-later
// Where each window keeps its working files: two windows of one program driven side by side, the
// folder that the first window holds, the folders of its own that later windows get and give back, and
// an installed program, which keeps them out of its program folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "tests/gui/scripted_services.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {


struct Mark {
  int left, top, right, bottom;
  Rgb color;
  bool Covers(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// A picture of width x height: `marks` on a background of `background(x, y)`.
struct TestPicture {
  int width, height;
  std::vector<Mark> marks;
  Rgb (*background)(int x, int y);

  const Mark* MarkAt(int x, int y) const {
    for (const Mark& m : marks) {
      if (m.Covers(x, y)) return &m;
    }
    return nullptr;
  }
  Image ToImage() const {
    Image image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Mark* mark = MarkAt(x, y);
        Rgb c = mark ? mark->color : background(x, y);
        image.pixels.insert(image.pixels.end(), {c.red, c.green, c.blue});
      }
    }
    return image;
  }
};

// Two colours alternating under a red square: the press demands a button first.
const TestPicture kCheckerboard{48, 32, {{10, 8, 30, 22, kLogoRed}},
                                [](int x, int y) { return (x + y) % 2 ? Rgb{240, 240, 200} : Rgb{200, 220, 240}; }};
// One flat colour under a green bar: transparent at the first press.
const TestPicture kLogo{40, 24, {{30, 2, 36, 20, kLogoGreen}}, [](int, int) { return Rgb{51, 102, 204}; }};

// Writes the picture through ImageMagick in the format that the name's extension gives.
std::string WritePicture(const TempDir& files, const TestPicture& picture, const std::string& name) {
  std::string ppm = files.File(name + ".ppm");
  WriteBytes(ppm, EncodePpm(picture.ToImage()));
  std::string path = files.File(name);
  RunOrFail(std::string(kImageMagick) + " " + Quote(ppm) + " " + Quote(path));
  return path;
}

// Pillow's reading of a saved GIF: the picture's size, its marks in their colours, the rest transparent.
void ExpectSavedPicture(const std::string& gif, const TestPicture& picture) {
  RgbaImage saved = DecodeWithPillow(gif);
  ASSERT_EQ(saved.width, picture.width);
  ASSERT_EQ(saved.height, picture.height);
  for (int y = 0; y < saved.height; ++y) {
    for (int x = 0; x < saved.width; ++x) {
      const auto& p = saved.At(x, y);
      if (const Mark* mark = picture.MarkAt(x, y)) {
        ASSERT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}),
                  (std::array<int, 4>{mark->color.red, mark->color.green, mark->color.blue, 255}))
            << x << "," << y;
      } else {
        ASSERT_EQ(p[3], 0) << "background pixel " << x << "," << y << " is not transparent";
      }
    }
  }
}

void Open(WindowHarness& window, const std::string& path) {
  window.dialogs.answers.push_back(QString::fromStdString(path));
  window.Form().submenuopenClick();
  window.Form().show();
  QCoreApplication::processEvents();
  ASSERT_EQ(window.MessageTexts(), std::vector<QString>{});
}

// A press on pixel (x, y) of the shown picture; (0, 0) would be taken for the widget's centre.
void Press(WindowHarness& window, int x, int y) {
  ASSERT_FALSE(x == 0 && y == 0);
  QTest::mousePress(window.Form().Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
  QTest::mouseRelease(window.Form().Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
}

void SaveAs(WindowHarness& window, const std::string& path) {
  window.dialogs.answers.push_back(QString::fromStdString(path));
  window.Form().mnuSaveAS->trigger();
}

TEST(TwoWindows, EachSavesItsOwnPictureWhenDrivenSideBySide) {
  TempDir files;
  std::string checkerboard = WritePicture(files, kCheckerboard, "checker.bmp");
  std::string logo = WritePicture(files, kLogo, "logo.gif");
  WindowHarness a;
  WindowHarness b(a.process);

  Open(a, checkerboard);
  Open(b, logo);
  Press(a, 2, 1);
  ASSERT_EQ(a.Form().state.MultiColorFlag, 1);
  QTest::mouseClick(a.Form().Backgroundbutton[0], Qt::LeftButton);
  ASSERT_EQ(a.MessageTexts().back(), "Please click on the background again.");
  a.messages.answers = {kAnswerNo};
  Press(a, 1, 1);
  ASSERT_EQ(a.Form().state.MultiColorFlag, 0);
  b.messages.answers = {kAnswerNo};
  Press(b, 2, 1);
  ASSERT_EQ(b.Form().state.MultiColorFlag, 0);

  std::string savedA = files.File("a.gif");
  std::string savedB = files.File("b.gif");
  SaveAs(a, savedA);
  SaveAs(b, savedB);
  ExpectSavedPicture(savedA, kCheckerboard);
  ExpectSavedPicture(savedB, kLogo);
}

// A program folder and a user's cache folder, and windows of that program started and ended at will.
class WorkFolderTest : public ::testing::Test {
 protected:
  std::unique_ptr<WindowHarness> StartWindow() { return std::make_unique<WindowHarness>(process); }
  static QString WorkFolderOf(WindowHarness& window) {
    QString folder = QFileInfo(window.Form().state.WorkBmpPath).path() + "/";
    EXPECT_EQ(window.Form().state.WorkGifPath, folder + "TEMP.GIF");
    return folder;
  }
  // Whether `folder` is a folder of its own: inside the cache folder, not the cache folder itself.
  bool IsOwnFolder(const QString& folder) const {
    return folder.startsWith(process.cacheFolder + "/") && folder != process.cacheFolder + "/" &&
           QFileInfo(folder).isDir();
  }
  QStringList ProgramFolderEntries() const {
    return QDir(process.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  TempDir program;
  TempDir home;
  ProcessInfo process{QString::fromStdString(program.Path().string()), "vitrello", QString(),
                      QString::fromStdString(home.File(".cache/vitrello"))};
  QString programFolder = process.folder + "/";
};

TEST_F(WorkFolderTest, WindowsStartedWhileTheFirstLivesGetFoldersOfTheirOwn) {
  auto first = StartWindow();
  auto second = StartWindow();
  auto third = StartWindow();
  EXPECT_EQ(WorkFolderOf(*first), programFolder);
  EXPECT_TRUE(IsOwnFolder(WorkFolderOf(*second))) << WorkFolderOf(*second).toStdString();
  EXPECT_TRUE(IsOwnFolder(WorkFolderOf(*third))) << WorkFolderOf(*third).toStdString();
  EXPECT_NE(WorkFolderOf(*second), WorkFolderOf(*third));
}

TEST_F(WorkFolderTest, AWindowsOwnFolderGoesWithItAndTheFirstWindowsFilesPassOn) {
  auto first = StartWindow();
  auto second = StartWindow();
  QString own = WorkFolderOf(*second);
  WriteBytes(second->Form().state.WorkBmpPath.toStdString(), {1, 2, 3});
  second.reset();
  EXPECT_FALSE(QFileInfo::exists(own));

  WriteBytes(first->Form().state.WorkBmpPath.toStdString(), {4, 5, 6});
  first.reset();
  EXPECT_EQ(ReadBytes(programFolder.toStdString() + "TEMP.BMP"), (std::vector<std::uint8_t>{4, 5, 6}));
  auto next = StartWindow();
  EXPECT_EQ(WorkFolderOf(*next), programFolder);
}

TEST_F(WorkFolderTest, FoldersLeftByEndedWindowsAreClearedAndLiveOnesKept) {
  auto first = StartWindow();
  auto second = StartWindow();
  QString live = WorkFolderOf(*second);
  QString windows = QFileInfo(live + "..").canonicalFilePath() + "/";
  // What a window that crashed leaves: its files and an unheld lock; and a folder without a lock.
  QDir().mkpath(windows + "crashed");
  WriteBytes((windows + "crashed/TEMP.BMP").toStdString(), {1});
  WriteBytes((windows + "crashed/TEMP.LCK").toStdString(), {});
  QDir().mkpath(windows + "bare");
  WriteBytes((windows + "bare/TEMP.GIF").toStdString(), {2});

  auto third = StartWindow();
  EXPECT_FALSE(QFileInfo::exists(windows + "crashed"));
  EXPECT_FALSE(QFileInfo::exists(windows + "bare"));
  EXPECT_TRUE(QFileInfo(live).isDir());
  EXPECT_TRUE(IsOwnFolder(WorkFolderOf(*third)));
}

TEST_F(WorkFolderTest, ALockHeldByAnotherProcessLastsUntilThatProcessIsKilled) {
  // Another process holds the program folder's working files, as a window of another run would.
  QProcess holder;
  holder.start(kPython, {"-c",
                         "import fcntl, sys\n"
                         "f = open(sys.argv[1], 'a')\n"
                         "fcntl.flock(f, fcntl.LOCK_EX)\n"
                         "print('held', flush=True)\n"
                         "sys.stdin.read()\n",
                         programFolder + "TEMP.LCK"});
  ASSERT_TRUE(holder.waitForStarted());
  ASSERT_TRUE(holder.waitForReadyRead(60000));
  ASSERT_EQ(holder.readLine().trimmed(), "held");

  auto during = StartWindow();
  EXPECT_TRUE(IsOwnFolder(WorkFolderOf(*during)));
  holder.kill();  // SIGKILL: the system releases the lock of a process that ends without a word
  ASSERT_TRUE(holder.waitForFinished());
  auto after = StartWindow();
  EXPECT_EQ(WorkFolderOf(*after), programFolder);

  // The window's lock is one that another process meets in turn.
  std::string lock = Quote(programFolder.toStdString() + "TEMP.LCK");
  EXPECT_NE(testing::Run("flock --nonblock " + lock + " true").exitCode, 0);
  after.reset();
  EXPECT_EQ(testing::Run("flock --nonblock " + lock + " true").exitCode, 0);
}

TEST_F(WorkFolderTest, AnInstalledProgramKeepsItsWorkingFilesOutOfItsFolder) {
  // The program folder is writable here, as an installed program's folder is for root.
  WriteBytes(programFolder.toStdString() + "installed", {});
  QStringList installedFiles = ProgramFolderEntries();
  TempDir files;
  std::string logo = WritePicture(files, kLogo, "logo.gif");

  auto first = StartWindow();
  auto second = StartWindow();
  EXPECT_EQ(WorkFolderOf(*first), process.cacheFolder + "/");
  EXPECT_TRUE(IsOwnFolder(WorkFolderOf(*second)));
  Open(*first, logo);
  Open(*second, logo);
  EXPECT_TRUE(QFileInfo::exists(first->Form().state.WorkBmpPath));
  first.reset();
  second.reset();
  EXPECT_EQ(ProgramFolderEntries(), installedFiles);
}

}  // namespace
}  // namespace vitrello::testing
