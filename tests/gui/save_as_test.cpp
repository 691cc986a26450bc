// SPDX-License-Identifier: GPL-3.0-or-later
// File > Save As: the two questions, the dialog, the formats by extension, the GIF patch, the
// instruction texts and the resets, a save that fails leaving the target as it was; and the real save
// dialog's question before replacing a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <set>

#include "app/qt_services.h"
#include "codecs/bmp_codec.h"
#include "tests/gui/scripted_services.h"
#include "tests/support/restricted_run.h"

namespace vitrello::testing {
namespace {

// Drives Save As on a small indexed picture, with scripted answers standing in for the user, then
// reads back the written file and the window's state. The fixture opens the picture, so the first
// dialog request belongs to the open, and a press on the picture then sets the background that the
// save uses. Replies must be queued before the command that asks for them, and each press helper
// clears the recorded messages, so later checks see just what the save showed. A successful save
// empties the view, so tests that save again reload the picture first. The last two tests build
// their own objects instead of using the fixture.
const QString kNoBackgroundQuestion =
    "You have not selected a 'transparent' background.  Do you still want to save the file? ";
const QString kTwoColourQuestion =
    "The background has more than one color and it may not appear transparent.  OK to proceed?";

// 6 x 4: index 1 background with a 2 x 2 mark of index 2 in the middle; column 5 alternates 1 and 3.
Image Picture() {
  // The press helpers depend on this layout. (1, 3) lies in a row that is index 1 throughout, so
  // that press finds one colour. (4, 0) is index 1 as well, but its right neighbour (5, 0) is
  // index 3, so that press finds two. Changing the pixels means choosing the points again.
  Image image;
  image.width = 6;
  image.height = 4;
  image.palette = {Rgb{0, 0, 0}, Rgb{90, 160, 230}, Rgb{230, 40, 40}, Rgb{250, 250, 250}};
  image.pixels = {1, 1, 1, 1, 1, 3,
                  1, 1, 2, 2, 1, 1,
                  1, 1, 2, 2, 1, 3,
                  1, 1, 1, 1, 1, 1};
  return image;
}

class SaveAsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(files.File("picture.bmp"), EncodeBmp(Picture()));
    harness.dialogs.answers.push_back(QString::fromStdString(files.File("picture.bmp")));
    form.submenuopenClick();
    form.show();
    ASSERT_TRUE(harness.messages.shown.empty());
  }
  // The queued No declines the offer to save that follows a press on a single colour. Without it
  // the scripted default would answer for the user and could start a save too early.
  void PressOneColour() {
    harness.messages.answers.push_back(kAnswerNo);
    QTest::mousePress(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(1, 3));
    harness.messages.shown.clear();
  }
  void PressTwoColours() {
    QTest::mousePress(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(4, 0));
    harness.messages.shown.clear();
  }
  // An engaged optional stands for a dialog accepted with this path; std::nullopt in the same
  // queue stands for Cancel.
  std::optional<QString> Saved(const std::string& name) { return QString::fromStdString(files.File(name)); }
  // Comparing the whole set of names shows up a temporary file left behind by a failed save. The
  // window works in the harness's own folder, so its working files do not appear in this one.
  static std::set<std::string> FolderNames(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) names.insert(entry.path().filename());
    return names;
  }

  // Declaration order matters: form is bound to the window inside harness, so harness has to be
  // constructed first.
  TempDir files;
  WindowHarness harness;
  GIFForm& form = harness.Form();
};

// The command itself; the menu item and the disk are disabled after a press on two colours.
TEST_F(SaveAsTest, AsksBothQuestionsInOrderBeforeSavingATwoColourBackground) {
  PressTwoColours();
  harness.messages.answers = {kAnswerOk, kAnswerOk};
  harness.dialogs.answers.push_back(Saved("out.bmp"));
  form.mnuSaveASClick();
  ASSERT_EQ(harness.MessageTexts(), (std::vector<QString>{kNoBackgroundQuestion, kTwoColourQuestion}));
  for (const ShownMessage& m : harness.messages.shown) {
    EXPECT_EQ(m.style, 33);
    EXPECT_EQ(m.title, "Transparent");
  }
  EXPECT_EQ(DecodeBmp(ReadBytes(files.File("out.bmp"))).pixels, Picture().pixels);
  for (QPushButton* button : form.Backgroundbutton) EXPECT_TRUE(button->isHidden());
  EXPECT_FALSE(form.ViewHasPicture());
  EXPECT_TRUE(form.Picture1->isHidden());
}

TEST_F(SaveAsTest, CancellingEitherQuestionEndsWithNothingButTheTooltipHidden) {
  // The scripts have one and two answers. The command drains a copy, so answers.size() still gives
  // the number of questions expected: 1 when the first is cancelled, 2 when the second is.
  for (std::deque<int> answers : {std::deque<int>{kAnswerCancel}, std::deque<int>{kAnswerOk, kAnswerCancel}}) {
    PressTwoColours();
    QString instruction = form.Instructions->text();
    form.Yellowbox->show();
    harness.messages.answers = answers;
    form.mnuSaveASClick();
    EXPECT_EQ(harness.messages.shown.size(), answers.size());
    EXPECT_TRUE(harness.dialogs.requests.size() == 1u);  // only the open's
    EXPECT_TRUE(form.Yellowbox->isHidden());
    EXPECT_TRUE(form.ViewHasPicture());
    EXPECT_EQ(form.Instructions->text(), instruction);
  }
}

TEST_F(SaveAsTest, ACancelledDialogLeavesTheViewAsItWas) {
  PressOneColour();
  QString caption = form.Caption();
  harness.dialogs.answers.push_back(std::nullopt);
  form.mnuSaveAS->trigger();
  EXPECT_TRUE(harness.messages.shown.empty());
  EXPECT_TRUE(form.ViewHasPicture());
  EXPECT_FALSE(form.Picture1->isHidden());
  EXPECT_EQ(form.Backgroundbox->text(), "Index = 1");
  EXPECT_EQ(form.Caption(), caption);
  EXPECT_TRUE(harness.dialogs.requests.back().save);
  // The dialog is offered the filter kept from the open and the opened file's own path as the
  // starting name.
  EXPECT_EQ(harness.dialogs.requests.back().filter, form.state.OpenFilter);
  EXPECT_EQ(harness.dialogs.requests.back().initialName, QString::fromStdString(files.File("picture.bmp")));
}

TEST_F(SaveAsTest, PatchesAGifPathInAnyLetterCase) {
  for (std::string name : {"one.GIF", "two.Gif", "three.gif"}) {
    PressOneColour();
    harness.dialogs.answers.push_back(Saved(name));
    form.mnuSaveAS->trigger();
    ASSERT_TRUE(harness.messages.shown.empty()) << name;
    std::vector<std::uint8_t> gif = ReadBytes(files.File(name));
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a") << name;
    // Offsets follow the GIF layout: 6 bytes of signature, 7 of screen descriptor and 256 * 3 =
    // 768 of palette put the first block at 781. There 0x21 0xF9 starts a graphic control
    // extension, bit 0 of byte 784 turns transparency on and byte 787 is the transparent index.
    // Byte 11, in the screen descriptor, is the background index. With a shorter palette all but
    // byte 11 would move.
    EXPECT_EQ(gif[781], 0x21);
    EXPECT_EQ(gif[782], 0xF9);
    EXPECT_EQ(gif[784], 0x01);
    EXPECT_EQ(gif[787], 1);
    EXPECT_EQ(gif[11], 1);
    QString path = QString::fromStdString(files.File(name));  // as it is: upper case names another file
    EXPECT_EQ(form.Instructions->text(),
              "The image has been saved as " + path + ".  View the effect in web browser.  If not transparent, "
              "repeat the process but use the " + path + " (not the original) file.");
    EXPECT_EQ(form.Caption(), "Vitrello v4.2");
    EXPECT_EQ(form.Backgroundbox->text(), "");
    EXPECT_EQ(form.state.TranspIndex, 1);  // kept after the save
    // The view is empty now; open the picture again for the next round.
    harness.dialogs.answers.push_back(QString::fromStdString(files.File("picture.bmp")));
    form.submenuopenClick();
  }
}

// The transparency flag follows Backgroundbox, not TranspIndex: a caption of spaces counts as empty.
TEST_F(SaveAsTest, TheTransparencyFlagFollowsTheBackgroundCaption) {
  PressOneColour();
  ASSERT_EQ(form.state.TranspIndex, 1);
  harness.dialogs.answers = {Saved("chosen.gif")};
  form.mnuSaveASClick();
  std::vector<std::uint8_t> chosen = ReadBytes(files.File("chosen.gif"));
  EXPECT_EQ(chosen[784], 0x01);
  EXPECT_EQ(chosen[787], 1);

  // After the save the caption is empty; spaces in it do not name a background either.
  form.Picture1->show();
  // Loading the working bitmap directly brings a picture back without going through the open, so
  // TranspIndex still holds the 1 of the first save while the caption names no background. The two
  // sources of the flag and the index can then be told apart.
  form.LoadViewPicture(form.state.WorkBmpPath);
  form.Backgroundbox->setText("   ");
  harness.messages.answers = {kAnswerOk};
  harness.dialogs.answers = {Saved("unchosen.gif")};
  form.mnuSaveASClick();
  ASSERT_FALSE(harness.messages.shown.empty());
  EXPECT_EQ(harness.messages.shown[0].text, kNoBackgroundQuestion);
  std::vector<std::uint8_t> unchosen = ReadBytes(files.File("unchosen.gif"));
  EXPECT_EQ(unchosen[784], 0x00);
  EXPECT_EQ(unchosen[787], 1);  // the index stays TranspIndex
}

TEST_F(SaveAsTest, OtherFormatsAreNotPatchedAndGetTheShortMessage) {
  for (std::string name : {"out.bmp", "out.pcx", "out.tif", "out.jpg"}) {
    PressOneColour();
    harness.dialogs.answers.push_back(Saved(name));
    form.mnuSaveAS->trigger();
    ASSERT_TRUE(harness.messages.shown.empty()) << name;
    EXPECT_EQ(form.Instructions->text(),
              "The image has been saved as " + QString::fromStdString(files.File(name)) + ". ");
    Image back = DecodeWithImageMagick(files.File(name));
    // The width is a check that holds for the lossy JPEG too, where exact pixels could not be
    // expected.
    EXPECT_EQ(back.width, 6);
    harness.dialogs.answers.push_back(QString::fromStdString(files.File("picture.bmp")));
    form.submenuopenClick();
  }
}

TEST_F(SaveAsTest, AFailedWriteShowsItsTextAndKeepsThePicture) {
  PressOneColour();
  // The parent folder does not exist, so no file can be created at this path. The picture, the
  // instruction and the caption must all survive, which lets the user save again under another
  // name.
  harness.dialogs.answers.push_back(QString::fromStdString(files.File("no-such-folder/out.gif")));
  QString instruction = form.Instructions->text();
  form.mnuSaveAS->trigger();
  ASSERT_EQ(harness.messages.shown.size(), 1u);
  EXPECT_EQ(harness.messages.shown[0].style, 0);
  EXPECT_TRUE(harness.messages.shown[0].text.startsWith("Path not found")) << harness.messages.shown[0].text.toStdString();
  EXPECT_TRUE(form.ViewHasPicture());
  EXPECT_EQ(form.Instructions->text(), instruction);
  EXPECT_EQ(form.Backgroundbox->text(), "Index = 1");
}

TEST_F(SaveAsTest, AFileTheUserMayNotWriteIsRefusedWithItsNameAndStaysAsItWas) {
  // Permission bits do not stop root from writing, so the rest only means something for an
  // ordinary user; the test ends here when the helper returns false.
  if (!GoOnAsOrdinaryUser()) return;
  const std::string target = files.File("protected.gif");
  const std::vector<std::uint8_t> old{'o', 'l', 'd'};
  WriteBytes(target, old);
  // Only the file is read-only; its folder stays writable. POSIX lets a rename replace such a
  // file, because that needs write permission on the folder alone, so the refusal has to come from
  // the target's own mode.
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  PressOneColour();
  QString instruction = form.Instructions->text();
  harness.dialogs.answers.push_back(Saved("protected.gif"));
  form.mnuSaveAS->trigger();
  ASSERT_EQ(harness.MessageTexts(), std::vector<QString>{QString::fromStdString("Permission denied: " + target)});
  EXPECT_EQ(harness.messages.shown[0].style, 0);
  EXPECT_EQ(ReadBytes(target), old);
  EXPECT_EQ(FolderNames(files), (std::set<std::string>{"picture.bmp", "protected.gif"}));
  EXPECT_TRUE(form.ViewHasPicture());
  EXPECT_EQ(form.Instructions->text(), instruction);
  EXPECT_EQ(form.Backgroundbox->text(), "Index = 1");
}

// The disk fills while the GIF is patched, after the picture itself has been written: the file size
// limit lies one byte short of the patched file's length.
TEST_F(SaveAsTest, AFullDiskDuringTheGifPatchLeavesTheTargetAsItWas) {
  PressOneColour();
  harness.dialogs.answers.push_back(Saved("whole.gif"));
  form.mnuSaveAS->trigger();
  ASSERT_TRUE(harness.messages.shown.empty());
  // The length comes from a real save of the same picture with the same press, so the second save
  // would produce a file equally long. A result of 900 bytes, say, would set the limit at 899.
  const std::size_t patchedLength = ReadBytes(files.File("whole.gif")).size();
  harness.dialogs.answers.push_back(QString::fromStdString(files.File("picture.bmp")));
  form.submenuopenClick();
  PressOneColour();
  const std::string target = files.File("old.gif");
  const std::vector<std::uint8_t> old{'o', 'l', 'd'};
  WriteBytes(target, old);

  harness.dialogs.answers.push_back(Saved("old.gif"));
  {
    FileSizeLimit limit(patchedLength - 1);
    form.mnuSaveAS->trigger();
  }
  ASSERT_EQ(harness.MessageTexts(), std::vector<QString>{QString::fromStdString("Disk full: " + target)});
  EXPECT_EQ(ReadBytes(target), old);
  EXPECT_EQ(FolderNames(files), (std::set<std::string>{"picture.bmp", "whole.gif", "old.gif"}));
  EXPECT_TRUE(form.ViewHasPicture());
}

// On a display of any depth the picture goes to the component directly: the user's clipboard keeps
// what it held, and the file is the one a deeper display saves.
TEST_F(SaveAsTest, ADisplayOfEightBitsSavesTheSameFileAndLeavesTheClipboardAlone) {
  PressOneColour();
  harness.dialogs.answers.push_back(Saved("deep.gif"));
  form.mnuSaveAS->trigger();
  harness.dialogs.answers.push_back(QString::fromStdString(files.File("picture.bmp")));
  form.submenuopenClick();

  // The text is put there after the first save and before the second. A save that went through the
  // clipboard would show twice: SetBitmap clears the held text and raises bitmapsSet.
  harness.clipboard.held.setText("copied before");
  harness.display.bitsPerPixel = 8;
  PressOneColour();
  harness.dialogs.answers.push_back(Saved("eight.gif"));
  form.mnuSaveAS->trigger();
  EXPECT_EQ(harness.clipboard.held.text(), "copied before");
  EXPECT_EQ(harness.clipboard.bitmapsSet, 0);
  EXPECT_EQ(ReadBytes(files.File("eight.gif"))[787], 1);
  EXPECT_EQ(ReadBytes(files.File("eight.gif")), ReadBytes(files.File("deep.gif")));
}

TEST(SaveAsWithoutPicture, SaysSoBeforeAskingForAFileName) {
  WindowHarness harness;
  // One answer is enough: it accepts the question about the missing background, and the error box
  // that follows gets the scripted default, OK.
  harness.messages.answers = {kAnswerOk};
  harness.Form().mnuSaveASClick();
  ASSERT_EQ(harness.messages.shown.size(), 2u);
  EXPECT_EQ(harness.messages.shown[1].text, "Invalid picture: no picture is shown; open an image first");
  EXPECT_TRUE(harness.dialogs.requests.empty());
}

TEST(SaveDialog, AsksBeforeReplacingAnExistingFile) {
  TempDir files;
  std::string existing = files.File("logo.gif");
  WriteBytes(existing, {1, 2, 3});
  QFileDialog dialog;
  ConfigureSaveDialog(dialog, "GIF 87a and 89a Files(*.gif)|*.gif", QString::fromStdString(existing));
  // The callback looks for a QMessageBox among Qt's own windows, which a native dialog would not
  // provide.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  QString question;
  QTimer::singleShot(0, [&] {
    // This timer has to be set before accept(), because accept() blocks in the nested event loop
    // of the question. The timer fires inside that loop, answers No, and then schedules the reject
    // that lets exec() return.
    QTimer::singleShot(100, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box) {
        question = box->text();
        box->button(QMessageBox::No)->click();
      }
      QTimer::singleShot(50, &dialog, &QDialog::reject);
    });
    // QFileDialog declares accept() protected, while QDialog has it public. The call through the
    // base is virtual, so the file dialog's own check for an existing file still runs.
    static_cast<QDialog&>(dialog).accept();
  });
  int result = dialog.exec();
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_TRUE(question.contains("already exists")) << question.toStdString();
  EXPECT_EQ(ReadBytes(existing), (std::vector<std::uint8_t>{1, 2, 3}));
}

}  // namespace
}  // namespace vitrello::testing
