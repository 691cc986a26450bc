// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up on screens of every size and scale, and the last-resort handler that keeps an escaped error
// from ending the program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/application.h"
#include "codecs/bmp_codec.h"
#include "tests/gui/scripted_services.h"

namespace vitrello::testing {
namespace {

// Checks start-up sizes against simulated displays, then starts the real program on offscreen
// screens, and finally lets errors escape from event handlers. The first two tests build the
// window in this process on a fixed display and read its sizes in twips. The program test runs a
// separate process and watches for its working bitmap as the sign that the picture was opened. The
// last test installs a handler on the shared application object and must remove it before its
// window goes away.
TEST(WideScreens, StartUpHoldsTheViewportMaximumAt32767Twips) {
  struct Case {
    int widthPixels;
    int heightPixels;
    double twipsPerPixel;  // 15 at 96 DPI, 10 at 144 DPI (a scale of 1.5 reported as DPI)
    int viewMaxWidth;
    int viewMaxHeight;
  };
  // Below the cap, the expected width is the screen less 4500 twips and the height is the screen
  // less 3660: 800 * 15 - 4500 = 7500 and 600 * 15 - 3660 = 5340. At 2560 pixels the width would
  // be 38400 - 4500 = 33900, so it is held at 32767. The last case, 3840 * 10, comes to the same
  // 38400 twips and so gives the same limits as 2560 at 15.
  for (Case c : {Case{800, 600, 15, 7500, 5340}, Case{2184, 1024, 15, 28260, 11700},
                 Case{2560, 1440, 15, 32767, 17940}, Case{2560, 1080, 15, 32767, 12540},
                 Case{3840, 2160, 15, 32767, 28740}, Case{7680, 4320, 15, 32767, 32767},
                 Case{3840, 2160, 10, 32767, 17940}}) {
    FixedDisplay screen;
    screen.widthTwips = c.widthPixels * c.twipsPerPixel;
    screen.heightTwips = c.heightPixels * c.twipsPerPixel;
    screen.twipsPerPixel = c.twipsPerPixel;
    WindowHarness harness({}, "vitrello", screen);
    GIFForm& form = harness.Form();
    SCOPED_TRACE(std::to_string(c.widthPixels) + " x " + std::to_string(c.heightPixels) + " at " +
                 std::to_string(c.twipsPerPixel));
    EXPECT_EQ(form.WindowWidth(), screen.widthTwips - 2160);
    EXPECT_EQ(form.WindowHeight(), screen.heightTwips - 1080);
    EXPECT_EQ(form.state.ViewMaxWidth, c.viewMaxWidth);
    EXPECT_EQ(form.state.ViewMaxHeight, c.viewMaxHeight);
    EXPECT_EQ(form.state.PixelStepX, c.twipsPerPixel);
    EXPECT_EQ(form.Instructions->text(), "Open an image file from the File menu.");
  }
}

TEST(WideScreens, ThePictureOnAWideScreenFillsTheHeldMaximum) {
  FixedDisplay screen;
  screen.widthTwips = 3840 * 15;
  screen.heightTwips = 2160 * 15;
  WindowHarness harness({}, "vitrello", screen);
  GIFForm& form = harness.Form();
  Image picture;
  // At 15 twips a pixel the picture is 45000 twips wide, more than the viewport may be, so the
  // scroll bar has to cover the remaining 45000 - 32767 = 12233.
  picture.width = 3000;
  picture.height = 10;
  picture.palette.assign(256, Rgb{9, 9, 9});
  picture.pixels.assign(30000, 0);
  WriteBytes(form.state.WorkBmpPath.toStdString(), EncodeBmp(picture));
  form.LoadViewPicture(form.state.WorkBmpPath);
  form.FitViewport();
  EXPECT_EQ(form.Twips().Width(form.Parent), 32767);
  EXPECT_EQ(form.HScroll1->maximum(), 45000 - 32767);
}

// The program itself, started on the offscreen platform with a screen of the given size and scale and
// a picture named on its command line: it must get as far as writing its working bitmap.
void ExpectStartsAndOpens(int width, int height, double scale) {
  TempDir folder;
  std::filesystem::path program = std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "vitrello";
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  // The program is copied and also started in this folder, so its TEMP.BMP lands where the loop
  // below looks for it and runs do not share files.
  std::filesystem::copy_file(program, folder.File("vitrello"));
  std::filesystem::permissions(folder.File("vitrello"), std::filesystem::perms::owner_all);
  Image picture;
  picture.width = 4;
  picture.height = 3;
  picture.palette = {Rgb{1, 2, 3}, Rgb{200, 100, 0}};
  picture.pixels.assign(12, 1);
  WriteBytes(folder.File("start.bmp"), EncodeBmp(picture));
  const std::string config = folder.File("screen.json");
  // The scale is given both as DPI and as device pixel ratio: 1.5 becomes 144 DPI against a base
  // of 96, with a dpr of 1.5.
  const int dpi = static_cast<int>(96 * scale);
  const std::string json = "{\"screens\":[{\"name\":\"s\",\"x\":0,\"y\":0,\"width\":" + std::to_string(width) +
                        ",\"height\":" + std::to_string(height) + ",\"logicalDpi\":" + std::to_string(dpi) +
                        ",\"logicalBaseDpi\":96,\"dpr\":" + std::to_string(scale) + "}]}";
  WriteBytes(config, std::vector<std::uint8_t>(json.begin(), json.end()));
  const std::string log = folder.File("log.txt");
  const std::string pidFile = folder.File("pid");
  // The program runs in the background so that this call returns while it is still going. The
  // shell's $! is the only handle on it, and it goes through a file to be used by the later kill
  // commands.
  RunOrFail("cd " + Quote(folder.Path().string()) + " && (QT_QPA_PLATFORM=" + Quote("offscreen:configfile=" + config) +
            " ./vitrello " + Quote(folder.File("start.bmp")) + " >" + Quote(log) + " 2>&1 & echo $! >" +
            Quote(pidFile) + ")");
  const std::string pid = RunOrFail("cat " + Quote(pidFile));
  // The working bitmap is written once start-up, the first activation and the open have run.
  const std::string workBitmap = folder.File("TEMP.BMP");
  bool running = true;
  // Waits up to 600 * 50 ms = 30 s, and stops early if the process dies. Signal 0 delivers
  // nothing; it only tells whether the process exists.
  for (int i = 0; i < 600 && running && !std::filesystem::exists(workBitmap); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    running = Run("kill -0 " + pid).exitCode == 0;
  }
  bool opened = std::filesystem::exists(workBitmap);
  // Asked again because the program could end just after writing the bitmap. It has to come before
  // the kill below, which ends the process in either case.
  running = Run("kill -0 " + pid).exitCode == 0;
  Run("kill " + pid + " 2>/dev/null; sleep 0.2; kill -9 " + pid + " 2>/dev/null");
  EXPECT_TRUE(opened) << RunOrFail("cat " + Quote(log));
  EXPECT_TRUE(running) << "the program ended: " << RunOrFail("cat " + Quote(log));
}

TEST(WideScreens, TheProgramStartsAndOpensOnLargeAndScaledScreens) {
  for (auto [width, height, scale] : {std::tuple{2560, 1440, 1.0}, std::tuple{7680, 4320, 1.0},
                                      std::tuple{3840, 2160, 1.5}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " at " + std::to_string(scale));
    ExpectStartsAndOpens(width, height, scale);
  }
}

// An object whose events raise, as a handler that lets a run-time error escape would.
class Raising : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) Raise(kErrSubscript, "escaped from a handler");
    // An int is not a std::exception, so this reaches the handler's path for exceptions of unknown
    // type.
    if (event->type() == QEvent::User + 1) throw 42;
    return QObject::event(event);
  }
};

TEST(LastResort, AnEscapedErrorIsShownInABoxAndTheWindowGoesOn) {
  // The cast is unchecked: the test program's main must have created an Application, not a plain
  // QApplication.
  auto* application = static_cast<Application*>(QCoreApplication::instance());
  WindowHarness harness;
  ReportEscapedErrorsIn(*application, harness.Form());
  Raising raising;
  QEvent first(QEvent::User);
  QEvent second(static_cast<QEvent::Type>(QEvent::User + 1));
  EXPECT_TRUE(QCoreApplication::sendEvent(&raising, &first));
  EXPECT_TRUE(QCoreApplication::sendEvent(&raising, &second));
  // The third error escapes from a posted event, during processEvents() rather than a direct send.
  // The queue takes ownership of the event, so it is allocated with new, unlike the two on the
  // stack.
  QCoreApplication::postEvent(&raising, new QEvent(QEvent::User));
  QCoreApplication::processEvents();
  // The application object outlives this test's window, so the handler that reports in that window
  // must not stay installed.
  application->SetLastResort(nullptr);

  ASSERT_EQ(harness.messages.shown.size(), 3u);
  EXPECT_EQ(harness.messages.shown[0].text, "Subscript out of range: escaped from a handler");
  EXPECT_EQ(harness.messages.shown[0].style, kOkOnly);
  EXPECT_EQ(harness.messages.shown[0].title, "Vitrello");
  EXPECT_EQ(harness.messages.shown[1].text, "Invalid procedure call or argument: an unknown exception");
  EXPECT_EQ(harness.messages.shown[2].text, "Subscript out of range: escaped from a handler");
  // The window still answers its commands.
  harness.Form().mnuTechInfoClick();
  EXPECT_EQ(harness.messages.shown.size(), 4u);
}

}  // namespace
}  // namespace vitrello::testing
