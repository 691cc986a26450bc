// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard: Ctrl+Q ends the program, Save As answers Ctrl+A and Ctrl+Shift+S, Ctrl+S saves under the
// last Save As name of the picture (or asks as Save As does), and Ctrl+W closes the support window as it
// closes the help window; each a real key press on the active window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

#include "app/support_window.h"
#include "codecs/bmp_codec.h"
#include "tests/gui/scripted_services.h"

namespace vitrello::testing {
namespace {

class ShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Image image;
    image.width = 4;
    image.height = 2;
    image.palette = {Rgb{30, 60, 90}, Rgb{200, 0, 0}};
    image.pixels = {0, 0, 0, 0, 0, 1, 1, 0};
    WriteBytes(files.File("picture.bmp"), EncodeBmp(image));
    harness.dialogs.answers.push_back(QString::fromStdString(files.File("picture.bmp")));
    form.submenuopenClick();
    harness.ShowActive();
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(&form, key, modifiers); }
  void PressBackground() {
    harness.messages.answers = {kAnswerNo};
    QTest::mousePress(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(1, 0));
    ASSERT_EQ(form.Backgroundbox->text(), "Index = 0");
  }

  TempDir files;
  WindowHarness harness;
  GIFForm& form = harness.Form();
};

TEST_F(ShortcutsTest, SaveAsAnswersBothKeysAndCtrlSSavesUnderItsLastName) {
  PressBackground();
  // No name saved under yet: Ctrl+S asks for one, as Save As does.
  harness.dialogs.answers = {std::nullopt, std::nullopt};
  Key(Qt::Key_S, Qt::ControlModifier);
  Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(harness.dialogs.requests.size(), 3u);
  EXPECT_TRUE(harness.dialogs.requests[1].save);
  EXPECT_TRUE(harness.dialogs.requests[2].save);

  const std::string gif = files.File("logo.gif");
  harness.dialogs.answers = {QString::fromStdString(gif)};
  Key(Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(gif)));
  ASSERT_TRUE(QFile::remove(QString::fromStdString(gif)));

  // Back to the picture, and Ctrl+S writes the same file again without a dialog.
  Key(Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(form.mnuSave->isEnabled());
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(harness.dialogs.requests.size(), 4u);
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(gif)));
  EXPECT_EQ(DecodeWithPillow(gif).At(0, 0)[3], 0);
  EXPECT_EQ(DecodeWithPillow(gif).At(1, 1)[3], 255);  // the red pixel
  EXPECT_EQ(form.Instructions->text().left(28), "The image has been saved as ");

  // A new picture has no name saved under: Ctrl+S asks again.
  harness.dialogs.answers = {QString::fromStdString(files.File("picture.bmp")), std::nullopt};
  Key(Qt::Key_O, Qt::ControlModifier);
  PressBackground();
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(harness.dialogs.requests.size(), 6u);
  EXPECT_TRUE(harness.dialogs.requests.back().save);
}

// Save is enabled exactly as Save As is.
TEST_F(ShortcutsTest, SaveFollowsSaveAs) {
  for (bool enabled : {false, true, false}) {
    form.mnuSaveAS->setEnabled(enabled);
    EXPECT_EQ(form.mnuSave->isEnabled(), enabled);
  }
}

TEST_F(ShortcutsTest, CtrlQEndsTheProgram) {
  Key(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(ShortcutsTest, CtrlWClosesTheSupportWindow) {
  form.mnuTechSupport->trigger();
  Support* support = form.SupportWindow();
  ASSERT_NE(support, nullptr);
  QApplication::setActiveWindow(support);
  ASSERT_TRUE(QTest::qWaitForWindowActive(support));
  QTest::keyClick(support, Qt::Key_W, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(form.SupportWindow(), nullptr);
}

}  // namespace
}  // namespace vitrello::testing
