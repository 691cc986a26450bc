// SPDX-License-Identifier: GPL-3.0-or-later
// The Help menu, the support window, the F1 key, and the toolbar with its tooltip.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/qt_services.h"
#include "app/window_fonts.h"
#include "generated/build_info.h"
#include "codecs/bmp_codec.h"
#include "tests/gui/scripted_services.h"

namespace vitrello::testing {
namespace {

// Drives the window through a harness that records messages, file dialogs and help requests in
// lists, so a test reads what the window asked for. The tests of the help window itself use the
// real QtHelpViewer on files in a temporary folder. Some effects arrive only through posted
// events, so those tests run the event queue before they look, and windows deleted later need
// their DeferredDelete events sent by hand. The toolbar tests share a fixture that shows the
// window first and compare the pictures held under different indices of one image array.
TEST(Help, TechInfoShowsTheNameVersionAndDateOnOneLine) {
  WindowHarness harness;
  harness.Form().mnuTechInfo->trigger();
  ASSERT_EQ(harness.messages.shown.size(), 1u);
  EXPECT_EQ(harness.messages.shown[0].text, "Application: Vitrello v4.2 (11-May-97)");
  EXPECT_EQ(harness.messages.shown[0].style, 64);
  EXPECT_EQ(harness.messages.shown[0].title, "TechInfo");
}

TEST(Help, OnlineHelpTheHelpImageAndF1OpenTheHelpFile) {
  // The second argument returns in the expected path below as gifmaker.hlp, a name other than the
  // program's usual one.
  WindowHarness harness(QString(), "gifmaker");
  GIFForm& form = harness.Form();
  form.show();
  QString helpFile = harness.process.folder + "/gifmaker.hlp";

  form.mnuOnlineHelp->trigger();
  EXPECT_TRUE(harness.help.opened.empty());  // the key is posted, not waited for
  QCoreApplication::processEvents();
  EXPECT_EQ(harness.help.opened, std::vector<QString>{helpFile});

  // The third toolbar image takes the same posted route as the menu, so the queue must run before
  // the count goes from 1 to 2.
  QTest::mouseClick(form.Thebutton[3], Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(harness.help.opened.size(), 2u);

  // A key sent by QTest is delivered before the call returns, so the third request is there
  // without running the queue.
  QTest::keyClick(&form, Qt::Key_F1);
  EXPECT_EQ(harness.help.opened.size(), 3u);
  EXPECT_EQ(harness.help.opened.back(), helpFile);
}

// The first Open finds no file in the empty folder and must still show a window with an
// explanation. The file is written only then, so the second Open passes only if the viewer reads
// the path again.
TEST(Help, TheHelpWindowShowsTheFileOrSaysItIsMissing) {
  TempDir dir;
  QtHelpViewer viewer;
  viewer.Open(QString::fromStdString(dir.File("vitrello.hlp")));
  ASSERT_NE(viewer.Window(), nullptr);
  EXPECT_TRUE(viewer.Window()->isVisible());
  EXPECT_TRUE(viewer.Window()->toPlainText().contains("The help file cannot be opened"));
  std::string page = "<html><body><h1>Vitrello</h1><p>Step by step</p></body></html>";
  WriteBytes(dir.File("vitrello.hlp"), std::vector<std::uint8_t>(page.begin(), page.end()));
  viewer.Open(QString::fromStdString(dir.File("vitrello.hlp")));
  EXPECT_TRUE(viewer.Window()->toPlainText().contains("Step by step"));
  viewer.Window()->close();
}

// No help file is written, since the window opens with its message anyway and only the closing
// matters. Each key gets a viewer of its own, because the first key closes the window.
TEST(Help, TheHelpWindowClosesOnEscapeAndCtrlW) {
  TempDir dir;
  const QString helpFile = QString::fromStdString(dir.File("vitrello.hlp"));
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Escape, Qt::NoModifier},
                                                            {Qt::Key_W, Qt::ControlModifier}};
  for (auto [key, modifiers] : keys) {
    SCOPED_TRACE(QKeySequence(key | modifiers).toString().toStdString());
    QtHelpViewer viewer;
    viewer.Open(helpFile);
    HelpWindow* window = viewer.Window();
    ASSERT_NE(window, nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->isVisible());
    QTest::keyClick(window, key, modifiers);
    EXPECT_FALSE(window->isVisible());
    // No event loop is running here, and processEvents alone does not deliver deferred deletions
    // outside one. Without this line the window would be hidden but not yet destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(viewer.Window(), nullptr);  // closed for good: the next Open makes a new window
  }
}

// Set in the child that runs the next test on the screens it names.
constexpr const char* kScreensChild = "VITRELLO_TEST_HELP_SCREENS";

// Runs in two processes. The parent writes a screen layout and starts this same program with a
// filter for this one test; the child, known by the environment variable, does the checks. A
// second process is needed because the platform and its screens are set when the application
// object is made, which happens once, before the tests run.
TEST(Help, TheHelpWindowOpensWhollyOnTheScreenItIsAskedFrom) {
  if (!qEnvironmentVariableIsSet(kScreensChild)) {
    // A small 800 x 480 screen and a 1024 x 600 one to its right, on Qt's offscreen platform.
    TempDir dir;
    std::string screens =
        R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 800, "height": 480, "logicalDpi": 96},)"
        R"( {"name": "netbook", "x": 800, "y": 0, "width": 1024, "height": 600, "logicalDpi": 96}]})";
    WriteBytes(dir.File("screens.json"), std::vector<std::uint8_t>(screens.begin(), screens.end()));
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The main function keeps a QT_QPA_PLATFORM that is already set, so the layout file reaches
    // the child's application object.
    CommandResult child = vitrello::testing::Run(std::string(kScreensChild) + "=1 QT_QPA_PLATFORM=offscreen:configfile=" +
                              Quote(dir.File("screens.json")) + " " + Quote(self) +
                              " --gtest_filter=Help.TheHelpWindowOpensWhollyOnTheScreenItIsAskedFrom 2>&1");
    EXPECT_EQ(child.exitCode, 0) << child.output;
    // An exit code of 0 can also come from a run whose filter matched nothing, for instance after
    // the test is renamed, so the output must name one passed test.
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
    return;
  }
  TempDir dir;
  // Guards the loop: if the layout file were not taken up, the checks would run on one default
  // screen and prove little.
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  for (QScreen* screen : QGuiApplication::screens()) {
    SCOPED_TRACE(screen->name().toStdString());
    QWidget asking;  // the window the user asks for help from
    asking.resize(200, 100);
    // Places the asking window inside each screen in turn, at (20, 20) on the first and (820, 20)
    // on the second.
    asking.move(screen->geometry().topLeft() + QPoint(20, 20));
    asking.show();
    asking.activateWindow();
    QCoreApplication::processEvents();
    // The viewer is given only a path, so the screen has to come from the state of the
    // application; this makes sure that the asking window is the active one before Open.
    ASSERT_EQ(QApplication::activeWindow(), &asking);
    QtHelpViewer viewer;
    viewer.Open(QString::fromStdString(dir.File("vitrello.hlp")));
    HelpWindow* window = viewer.Window();
    ASSERT_NE(window, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->screen(), screen);
    // The frame is compared, not just the contents, so a title bar or border past the edge fails
    // too.
    EXPECT_TRUE(screen->availableGeometry().contains(window->frameGeometry()))
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << " x " << window->frameGeometry().height();
    EXPECT_GE(window->height(), 400);  // shrunk only as far as the screen needs
    window->close();
  }
}

// Follows one support window through its life: opened centred, moved, asked for again, closed by
// the keyboard, opened anew, and closed along with the main window.
TEST(Support, OpensOnceCentredAndClosesWithEnter) {
  WindowHarness harness;
  GIFForm& form = harness.Form();
  form.show();
  form.mnuTechSupport->trigger();
  Support* support = form.SupportWindow();
  ASSERT_NE(support, nullptr);
  EXPECT_EQ(support->windowTitle(), "Technical Support");
  // Centred on the 12000 x 9000 twips screen: 8580 x 4440 at (1710, 2280).
  EXPECT_EQ(support->size(), QSize(572, 296));
  // Centring gives (12000 - 8580) / 2 = 1710 and (9000 - 4440) / 2 = 2280 twips; at 15 twips to
  // the pixel that is (114, 152).
  EXPECT_EQ(support->pos(), QPoint(114, 152));
  QStringList paragraphs = support->Label1->property("caption").toString().split("\r\n\r\n");
  // Stops the test here if the count is wrong, since the lines below index into the list.
  ASSERT_EQ(paragraphs.size(), 5);
  EXPECT_EQ(paragraphs[0], "For technical support.....");
  // Where to report a problem is the build's setting; no mail address or answer time is promised.
  EXPECT_EQ(paragraphs[1], "To report a problem or ask a question, see " + QString::fromUtf8(kReportProblems) + ".");
  EXPECT_FALSE(support->Label1->property("caption").toString().contains('@'));
  EXPECT_FALSE(support->Label1->property("caption").toString().contains("24 hours"));
  EXPECT_TRUE(support->Closebutton->isDefault());
  EXPECT_EQ(support->Closebutton->text(), "&Close");

  // Moved away from the centre so that a second request which centred the window again, or made a
  // new one, would show.
  support->move(10, 20);
  form.mnuTechSupport->trigger();
  EXPECT_EQ(form.SupportWindow(), support);  // one window, where the user left it
  EXPECT_EQ(support->pos(), QPoint(10, 20));

  // Return reaches the default button, Closebutton. The window is deleted later, so the deferred
  // deletion is sent before the pointer is checked.
  QTest::keyClick(support, Qt::Key_Return);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(form.SupportWindow(), nullptr);

  form.mnuTechSupport->trigger();
  ASSERT_NE(form.SupportWindow(), nullptr);
  // A new window is centred again: the place (10, 20) of the closed one is not kept.
  EXPECT_EQ(form.SupportWindow()->pos(), QPoint(114, 152));
  form.close();
  // Accepts either outcome of closing the main window, a support window that is gone or one that
  // is only hidden; the null check comes first so that the second half is not reached without a
  // window.
  EXPECT_FALSE(form.SupportWindow() && form.SupportWindow()->isVisible());
}

// The images are told apart by index: 1 to 3 are the ones the user clicks, 20 + i holds the normal
// picture of image i and 40 + i its pressed one. Image 2, for example, shows the picture of 22 at
// rest and that of 42 when pressed.
class ToolbarTest : public ::testing::Test {
 protected:
  // Shows the window and lets its pending events run, so that the simulated mouse meets a visible,
  // laid-out window.
  void SetUp() override {
    form.show();
    QCoreApplication::processEvents();
  }
  QImage Shown(int index) { return form.Thebutton[index]->pixmap().toImage(); }
  // Meant for the indices 21 to 23 and 41 to 43, whose pictures the tests compare with what Shown
  // reads from 1 to 3.
  QImage Stored(int index) { return form.Thebutton[index]->pixmap().toImage(); }

  WindowHarness harness;
  GIFForm& form = harness.Form();
};

TEST_F(ToolbarTest, ThePicturesAreSmallSixteenColourFacesDifferingWhenPressed) {
  for (int i : {1, 2, 3}) {
    QImage normal = Stored(20 + i);
    QImage pressed = Stored(40 + i);
    EXPECT_EQ(normal.size(), QSize(24, 22));
    EXPECT_EQ(pressed.size(), QSize(24, 22));
    // Converting to an indexed format builds a table of the colours in use, so its length serves
    // as the colour count.
    EXPECT_LE(normal.convertToFormat(QImage::Format_Indexed8).colorCount(), 16);
    EXPECT_NE(normal, pressed);
    EXPECT_EQ(Shown(i), normal);
  }
}

TEST_F(ToolbarTest, TheImagesAreReachedByTheirIndicesAndNoOther) {
  for (int i : {1, 2, 3, 21, 22, 23, 41, 42, 43}) EXPECT_NE(form.Thebutton[i], nullptr) << i;
  // Takes the neighbours of each group, such as 20 and 24 around 21 to 23, and a negative index;
  // each must raise the subscript error instead of giving a null pointer.
  for (int i : {0, 4, 20, 24, 44, -1}) {
    EXPECT_EQ(ErrorNumberOf([&] { (void)form.Thebutton[i]; }), kErrSubscript) << i;
  }
  // A refused index adds nothing: the next look-up is refused too.
  EXPECT_EQ(ErrorNumberOf([&] { (void)form.Thebutton[4]; }), kErrSubscript);
}

TEST_F(ToolbarTest, APressShowsThePressedPictureUntilTheNextClick) {
  QTest::mousePress(form.Thebutton[1], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(Shown(1), Stored(41));
  // Released outside: no command, the pressed picture stays.
  QTest::mouseRelease(form.Thebutton[1], Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_EQ(Shown(1), Stored(41));
  EXPECT_TRUE(harness.dialogs.requests.empty());
}

TEST_F(ToolbarTest, TheOpenImageRunsOpenAndGetsItsNormalPictureBack) {
  // An answer without a name stands for a dialog the user dismissed: the image must get its normal
  // picture back even when nothing is opened.
  harness.dialogs.answers = {std::nullopt};
  QTest::mouseClick(form.Thebutton[1], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(Shown(1), Stored(21));
  ASSERT_EQ(harness.dialogs.requests.size(), 1u);
  EXPECT_FALSE(harness.dialogs.requests[0].save);
}

// The disk runs Save As only while File > Save As is enabled, and gets its normal picture back either way.
TEST_F(ToolbarTest, TheSaveImageFollowsSaveAsBeingEnabled) {
  // The first half needs the window as it starts, with no picture open and Save As disabled; the
  // click must then ask nothing.
  ASSERT_FALSE(form.mnuSaveAS->isEnabled());
  QTest::mouseClick(form.Thebutton[2], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(harness.messages.shown.empty());
  EXPECT_TRUE(harness.dialogs.requests.empty());
  EXPECT_EQ(Shown(2), Stored(22));

  TempDir files;
  Image picture;
  picture.width = 2;
  picture.height = 2;
  picture.palette = {Rgb{9, 9, 9}};
  // Four pixels, all of palette entry 0, for the 2 x 2 size. Any picture that opens will do, since
  // opening one is what enables Save As.
  picture.pixels.assign(4, 0);
  WriteBytes(files.File("grey.bmp"), EncodeBmp(picture));
  harness.dialogs.answers = {QString::fromStdString(files.File("grey.bmp"))};
  form.submenuopenClick();
  ASSERT_TRUE(form.mnuSaveAS->isEnabled());
  // Cancel ends the command at its first question. The title of that question is proof enough that
  // Save As ran, and no file name has to be scripted.
  harness.messages.answers = {kAnswerCancel};
  QTest::mouseClick(form.Thebutton[2], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  ASSERT_EQ(harness.messages.shown.size(), 1u);
  EXPECT_EQ(harness.messages.shown[0].title, "Transparent");
}

TEST_F(ToolbarTest, TheTooltipFollowsTheImageUnderTheMouse) {
  // Measured with the window's own font, so the expected widths hold whichever font the machine
  // supplies.
  QFontMetrics metrics(WindowFont());
  QTest::mouseMove(form.Thebutton[1], QPoint(5, 5));
  EXPECT_TRUE(form.Yellowbox->isVisible());
  EXPECT_EQ(form.Yellowbox->text(), "Open Image File");
  EXPECT_EQ(form.Twips().Left(form.Yellowbox), 0);
  // The width is the text in pixels times 15 twips, plus 72 twips: a text 90 pixels wide gives 90
  // * 15 + 72 = 1422.
  EXPECT_EQ(form.Twips().Width(form.Yellowbox), metrics.horizontalAdvance("Open Image File") * 15 + 72);

  QTest::mouseMove(form.Thebutton[2], QPoint(5, 5));
  EXPECT_EQ(form.Yellowbox->text(), "Save File");
  // 360 twips are 24 pixels, the width of one toolbar picture, so the tooltip has moved along by
  // one image.
  EXPECT_EQ(form.state.TipLeft, 360);
  EXPECT_EQ(form.Twips().Left(form.Yellowbox), 360);
  EXPECT_EQ(form.Twips().Width(form.Yellowbox), metrics.horizontalAdvance("Save File") * 15 + 72);

  // Onto the window's background and back: hidden, then shown again as it was.
  QWidget* client = form.centralWidget();
  // Five pixels in from the bottom right corner, away from the toolbar images.
  QTest::mouseMove(client, QPoint(client->width() - 5, client->height() - 5));
  EXPECT_FALSE(form.Yellowbox->isVisible());
  // Coming back to the same image must restore text and place, although the tooltip was hidden in
  // between.
  QTest::mouseMove(form.Thebutton[2], QPoint(6, 6));
  EXPECT_TRUE(form.Yellowbox->isVisible());
  EXPECT_EQ(form.Yellowbox->text(), "Save File");
  EXPECT_EQ(form.Twips().Left(form.Yellowbox), 360);
}

}  // namespace
}  // namespace vitrello::testing
