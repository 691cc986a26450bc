// The Help menu, the support window, the F1 key, and the toolbar with its tooltip.
#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/qt_services.h"
#include "app/window_fonts.h"
#include "generated/build_info.h"
#include "tests/gui/scripted_services.h"

namespace vitrello::testing {
namespace {

TEST(Help, TechInfoShowsTheNameVersionAndDateOnOneLine) {
  WindowHarness harness;
  harness.Form().mnuTechInfo->trigger();
  ASSERT_EQ(harness.messages.shown.size(), 1u);
  EXPECT_EQ(harness.messages.shown[0].text, "Application: Vitrello v4.2 (11-May-97)");
  EXPECT_EQ(harness.messages.shown[0].style, 64);
  EXPECT_EQ(harness.messages.shown[0].title, "TechInfo");
}

TEST(Help, OnlineHelpTheHelpImageAndF1OpenTheHelpFile) {
  WindowHarness harness(QString(), "gifmaker");
  GIFForm& form = harness.Form();
  form.show();
  QString helpFile = harness.process.folder + "/gifmaker.hlp";

  form.mnuOnlineHelp->trigger();
  EXPECT_TRUE(harness.help.opened.empty());  // the key is posted, not waited for
  QCoreApplication::processEvents();
  EXPECT_EQ(harness.help.opened, std::vector<QString>{helpFile});

  QTest::mouseClick(form.Thebutton[3], Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(harness.help.opened.size(), 2u);

  QTest::keyClick(&form, Qt::Key_F1);
  EXPECT_EQ(harness.help.opened.size(), 3u);
  EXPECT_EQ(harness.help.opened.back(), helpFile);
}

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
  EXPECT_EQ(support->pos(), QPoint(114, 152));
  QStringList paragraphs = support->Label1->property("caption").toString().split("\r\n\r\n");
  ASSERT_EQ(paragraphs.size(), 5);
  EXPECT_EQ(paragraphs[0], "For technical support.....");
  // Where to report a problem is the build's setting; no mail address or answer time is promised.
  EXPECT_EQ(paragraphs[1], "To report a problem or ask a question, see " + QString::fromUtf8(kReportProblems) + ".");
  EXPECT_FALSE(support->Label1->property("caption").toString().contains('@'));
  EXPECT_FALSE(support->Label1->property("caption").toString().contains("24 hours"));
  EXPECT_TRUE(support->Closebutton->isDefault());
  EXPECT_EQ(support->Closebutton->text(), "&Close");

  support->move(10, 20);
  form.mnuTechSupport->trigger();
  EXPECT_EQ(form.SupportWindow(), support);  // one window, where the user left it
  EXPECT_EQ(support->pos(), QPoint(10, 20));

  QTest::keyClick(support, Qt::Key_Return);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(form.SupportWindow(), nullptr);

  form.mnuTechSupport->trigger();
  ASSERT_NE(form.SupportWindow(), nullptr);
  EXPECT_EQ(form.SupportWindow()->pos(), QPoint(114, 152));
  form.close();
  EXPECT_FALSE(form.SupportWindow() && form.SupportWindow()->isVisible());
}

class ToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.show();
    QCoreApplication::processEvents();
  }
  QImage Shown(int index) { return form.Thebutton[index]->pixmap().toImage(); }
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
    EXPECT_LE(normal.convertToFormat(QImage::Format_Indexed8).colorCount(), 16);
    EXPECT_NE(normal, pressed);
    EXPECT_EQ(Shown(i), normal);
  }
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
  harness.dialogs.answers = {std::nullopt};
  QTest::mouseClick(form.Thebutton[1], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(Shown(1), Stored(21));
  ASSERT_EQ(harness.dialogs.requests.size(), 1u);
  EXPECT_FALSE(harness.dialogs.requests[0].save);
}

TEST_F(ToolbarTest, TheSaveImageRunsSaveAsWhileTheMenuItemIsDisabled) {
  ASSERT_FALSE(form.mnuSaveAS->isEnabled());
  harness.messages.answers = {kAnswerCancel};
  QTest::mouseClick(form.Thebutton[2], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  ASSERT_EQ(harness.messages.shown.size(), 1u);
  EXPECT_EQ(harness.messages.shown[0].title, "Transparent");
}

TEST_F(ToolbarTest, TheTooltipFollowsTheImageUnderTheMouse) {
  QFontMetrics metrics(WindowFont());
  QTest::mouseMove(form.Thebutton[1], QPoint(5, 5));
  EXPECT_TRUE(form.Yellowbox->isVisible());
  EXPECT_EQ(form.Yellowbox->text(), "Open Image File");
  EXPECT_EQ(form.Twips().Left(form.Yellowbox), 0);
  EXPECT_EQ(form.Twips().Width(form.Yellowbox), metrics.horizontalAdvance("Open Image File") * 15 + 72);

  QTest::mouseMove(form.Thebutton[2], QPoint(5, 5));
  EXPECT_EQ(form.Yellowbox->text(), "Save File");
  EXPECT_EQ(form.state.TipLeft, 360);
  EXPECT_EQ(form.Twips().Left(form.Yellowbox), 360);
  EXPECT_EQ(form.Twips().Width(form.Yellowbox), metrics.horizontalAdvance("Save File") * 15 + 72);

  // Onto the window's background and back: hidden, then shown again as it was.
  QWidget* client = form.centralWidget();
  QTest::mouseMove(client, QPoint(client->width() - 5, client->height() - 5));
  EXPECT_FALSE(form.Yellowbox->isVisible());
  QTest::mouseMove(form.Thebutton[2], QPoint(6, 6));
  EXPECT_TRUE(form.Yellowbox->isVisible());
  EXPECT_EQ(form.Yellowbox->text(), "Save File");
  EXPECT_EQ(form.Twips().Left(form.Yellowbox), 360);
}

}  // namespace
}  // namespace vitrello::testing
