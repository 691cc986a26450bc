// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard is the user's: an open, a press and a save leave it as it was, Edit > Copy (Ctrl+C) puts
// the shown picture there, and Edit > Paste (Ctrl+V) opens the picture another program put there (a
// PNG file's bytes, Qt's own image) as "Pasted image", as an open of that file would show it.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include "app/qimage_convert.h"
#include "app/qt_services.h"
#include "codecs/bmp_codec.h"
#include "tests/gui/scripted_services.h"

namespace vitrello::testing {
namespace {

const QString kTitle = "Vitrello v4.2";

QByteArray FileBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return file.readAll();
}

class CopyPasteTest : public ::testing::Test {
 protected:
  void SetUp() override { harness.ShowActive(); }
  // A PNG written by ImageMagick from its drawing commands.
  std::string MakePng(const std::string& name, const std::string& drawing) {
    const std::string path = files.File(name);
    RunOrFail(std::string(kImageMagick) + " " + drawing + " " + Quote("PNG32:" + path));
    return path;
  }
  void Paste() { QTest::keyClick(&form, Qt::Key_V, Qt::ControlModifier); }

  TempDir files;
  WindowHarness harness;
  GIFForm& form = harness.Form();
};

TEST_F(CopyPasteTest, OpenPressAndSaveLeaveTheClipboardAndCopyPutsThePictureThere) {
  Image picture;
  picture.width = 3;
  picture.height = 2;
  picture.palette = {Rgb{20, 40, 60}, Rgb{250, 10, 10}};
  picture.pixels = {0, 0, 1, 0, 0, 0};
  WriteBytes(files.File("small.bmp"), EncodeBmp(picture));
  harness.clipboard.held.setText("a line the user copied");
  EXPECT_FALSE(form.mnuCopy->isEnabled());
  QTest::keyClick(&form, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(harness.clipboard.bitmapsSet, 0);

  harness.dialogs.answers = {QString::fromStdString(files.File("small.bmp")), QString::fromStdString(files.File("out.gif"))};
  QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
  harness.messages.answers = {kAnswerYes};
  QTest::mousePress(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(0, 1));
  ASSERT_TRUE(harness.messages.shown.size() == 1u);
  ASSERT_TRUE(ReadBytes(files.File("out.gif")).size() > 781u);
  EXPECT_EQ(harness.clipboard.held.text(), "a line the user copied");
  EXPECT_EQ(harness.clipboard.bitmapsSet, 0);

  QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);  // the picture back, to copy it
  ASSERT_TRUE(form.mnuCopy->isEnabled());
  QTest::keyClick(&form, Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(harness.clipboard.held.hasImage());
  const QImage copied = qvariant_cast<QImage>(harness.clipboard.held.imageData());
  ASSERT_EQ(copied.size(), QSize(3, 2));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const Rgb c = picture.PixelColor(x, y);
      EXPECT_EQ(copied.pixel(x, y), qRgb(c.red, c.green, c.blue)) << x << "," << y;
    }
  }
}

// A PNG on the clipboard, with a transparent background, opens as the same file opens: the same
// picture and palette; the caption names "Pasted image", and Save As proposes that name in the last
// folder used.
TEST_F(CopyPasteTest, APngOnTheClipboardOpensAsTheFileWould) {
  const std::string png = MakePng("logo.png", "-size 12x8 xc:none -fill '#cc2222' -draw 'rectangle 3,2 8,5'");
  harness.dialogs.answers = {QString::fromStdString(png)};
  form.submenuopenClick();
  const Image opened = form.ShownPicture();

  harness.clipboard.held.clear();
  harness.clipboard.held.setData("image/png", FileBytes(png));
  const QString folder = QString::fromStdString(files.Path().string());
  harness.settings.values["lastFolder"] = folder;
  Paste();
  EXPECT_TRUE(harness.messages.shown.empty());
  EXPECT_EQ(form.Caption(), kTitle + "  Pasted image");
  EXPECT_EQ(form.Instructions->text(), "Click and select the background area of the image.");
  EXPECT_EQ(form.ShownPicture().pixels, opened.pixels);
  EXPECT_EQ(form.ShownPicture().palette, opened.palette);
  EXPECT_TRUE(harness.clipboard.held.hasFormat("image/png"));
  EXPECT_EQ(harness.clipboard.bitmapsSet, 0);
  // A paste names no file to remember.
  EXPECT_EQ(form.RecentFiles(), QStringList{QString::fromStdString(png)});

  harness.messages.answers = {kAnswerNo};
  QTest::mousePress(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(0, 1));
  harness.dialogs.answers = {std::nullopt};
  QTest::keyClick(&form, Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(harness.dialogs.requests.back().save);
  EXPECT_EQ(harness.dialogs.requests.back().initialName, folder + "/Pasted image.gif");
}

// Qt's own image, as another Qt program copies it, and a system clipboard holding only a PNG file's bytes.
TEST_F(CopyPasteTest, QtsOwnImageAndTheSystemClipboardsPngArePasted) {
  QImage image(5, 4, QImage::Format_RGB32);
  image.fill(qRgb(0, 128, 255));
  harness.clipboard.held.setImageData(image);
  Paste();
  ASSERT_TRUE(form.ViewHasPicture());
  EXPECT_EQ(form.state.ImageWidth, 5);
  EXPECT_EQ(UnpackRgb(form.ViewPointColor(15, 15)), (Rgb{0, 128, 255}));

  const std::string png = MakePng("green.png", "-size 7x3 xc:'#00ff00'");
  auto* data = new QMimeData;
  data->setData("image/png", FileBytes(png));
  QGuiApplication::clipboard()->setMimeData(data);
  std::optional<Image> pasted = QtClipboard().Bitmap();
  ASSERT_TRUE(pasted);
  EXPECT_EQ(pasted->width, 7);
  EXPECT_EQ(pasted->PixelColor(6, 2), (Rgb{0, 255, 0}));
  QtClipboard().SetBitmap(*pasted);
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(7, 3));
}

// Nothing to paste, or a picture too large to open: the window stays as it was.
TEST_F(CopyPasteTest, WhatCannotBePastedLeavesTheWindowAsItWas) {
  const std::string png = MakePng("grey.png", "-size 4x4 xc:'#808080'");
  harness.dialogs.answers = {QString::fromStdString(png)};
  form.submenuopenClick();
  const WindowSnapshot before = form.TakeSnapshot();

  harness.clipboard.held.setText("only text");
  Paste();
  EXPECT_EQ(harness.MessageTexts(), std::vector<QString>{"The clipboard holds no picture to paste."});
  EXPECT_TRUE(form.TakeSnapshot() == before);

  harness.messages.shown.clear();
  harness.clipboard.held.setImageData(QImage(40000, 1, QImage::Format_RGB32));
  Paste();
  ASSERT_EQ(harness.messages.shown.size(), 1u);
  EXPECT_TRUE(harness.messages.shown[0].text.startsWith("The picture is 40000 x 1 pixels, too large to open."))
      << harness.messages.shown[0].text.toStdString();
  EXPECT_TRUE(form.TakeSnapshot() == before);
  EXPECT_EQ(form.Caption(), kTitle + "  " + QString::fromStdString(png));
}

}  // namespace
}  // namespace vitrello::testing
