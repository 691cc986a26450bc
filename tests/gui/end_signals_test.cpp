// SPDX-License-Identifier: GPL-3.0-or-later
// The program ended from outside by SIGTERM, SIGHUP or SIGINT goes as on Exit: a window started beside
// another removes its working folder, the first window leaves its working files where Exit leaves them,
// and each process ends by the signal it was sent.
#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/test_files.h"

namespace vitrello::testing {
namespace {

// Waits up to a minute for `ready`.
bool WaitFor(const std::function<bool()>& ready) {
  QElapsedTimer timer;
  timer.start();
  while (!ready()) {
    if (timer.elapsed() > 60000) return false;
    QThread::msleep(20);
  }
  return true;
}

// The working folder of a window's own that holds its working bitmap, "" while there is none.
QString OwnFolderWithBitmap(const QString& windowsFolder) {
  for (const QString& name : QDir(windowsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (QFileInfo::exists(windowsFolder + name + "/TEMP.BMP")) return windowsFolder + name;
  }
  return QString();
}

class EndSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::path built = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vitrello";
    std::filesystem::copy_file(built, program.Path() / "vitrello");
    RunOrFail(std::string(kImageMagick) + " -size 40x30 xc:blue -fill red -draw 'rectangle 5,5 12,12' " +
              Quote(files.File("logo.gif")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", QString::fromStdString(home.Path().string()));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString(home.File(".cache")));
    for (QProcess* window : {&first, &second}) window->setProcessEnvironment(environment);
  }

  // Starts the window with the picture to open.
  void Start(QProcess& window) {
    window.start(QString::fromStdString(program.File("vitrello")), {QString::fromStdString(files.File("logo.gif"))});
    ASSERT_TRUE(window.waitForStarted());
  }

  // Sends the signal and expects the window to end by it.
  static void End(QProcess& window, int signal) {
    ASSERT_EQ(::kill(static_cast<pid_t>(window.processId()), signal), 0);
    ASSERT_TRUE(window.waitForFinished(60000));
    EXPECT_EQ(window.exitStatus(), QProcess::CrashExit) << window.readAllStandardError().toStdString();
    EXPECT_EQ(window.exitCode(), signal);
  }

  TempDir program;
  TempDir home;
  TempDir files;
  QProcess first;
  QProcess second;
  const QString programBitmap = QString::fromStdString(program.File("TEMP.BMP"));
  const QString windowsFolder = QString::fromStdString(home.File(".cache/vitrello/windows/"));
};

TEST_F(EndSignalsTest, AWindowEndedByASignalGoesAsOnExit) {
  Start(first);
  ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(programBitmap); }));
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    Start(second);
    QString own;
    ASSERT_TRUE(WaitFor([&] { return !(own = OwnFolderWithBitmap(windowsFolder)).isEmpty(); }));
    End(second, signal);
    EXPECT_FALSE(QFileInfo::exists(own));
  }
  End(first, SIGTERM);
  EXPECT_TRUE(QFileInfo::exists(programBitmap));
  EXPECT_EQ(testing::Run("flock --nonblock " + Quote(program.File("TEMP.LCK")) + " true").exitCode, 0);
}

}  // namespace
}  // namespace vitrello::testing
