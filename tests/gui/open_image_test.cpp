// SPDX-License-Identifier: GPL-3.0-or-later
// File > Open Image in every format and for every ending: success, cancel, a file that cannot be loaded,
// and a failure after loading; checked on the menus, caption, instruction line, working state, working
// bitmap and palette table.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "base/byte_file.h"
#include "codecs/bmp_codec.h"
#include "palette/palette_table.h"
#include "tests/gui/scripted_services.h"
#include "tests/support/restricted_run.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

const QString kTitle = "Vitrello v4.2";
const QString kClickInstruction = "Click and select the background area of the image.";

// 9 x 5 pixels in five colours: a blue background with a red, green and yellow mark and one white pixel.
Image SourcePicture() {
  Image image;
  image.width = 9;
  image.height = 5;
  image.pixels.resize(9 * 5 * 3);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 9; ++x) {
      Rgb c{40, 80, 200};
      if (x >= 3 && x <= 5 && y >= 1 && y <= 3) c = Rgb{220, 30, 30};
      if (x == 4 && y == 2) c = Rgb{30, 200, 60};
      if (x == 8 && y == 0) c = Rgb{250, 250, 20};
      if (x == 0 && y == 4) c = Rgb{255, 255, 255};
      std::size_t at = 3 * (y * 9 + x);
      image.pixels[at] = c.red;
      image.pixels[at + 1] = c.green;
      image.pixels[at + 2] = c.blue;
    }
  }
  return image;
}

const QString kCopiedBefore = "text the user copied";

class OpenImageTest : public ::testing::Test {
 protected:
  OpenImageTest() { harness.clipboard.held.setText(kCopiedBefore); }

  // The source picture written by ImageMagick in the format of `name`'s extension, or of `format`
  // ("BMP3") when given.
  QString Make(const std::string& name, const std::string& options = "", const std::string& format = "") {
    std::string ppm = files.File("source.ppm");
    WriteBytes(ppm, EncodePpm(SourcePicture()));
    std::string path = files.File(name);
    std::string target = format.empty() ? path : format + ":" + path;
    RunOrFail(std::string(kImageMagick) + " " + Quote(ppm) + " " + options + " " + Quote(target));
    return QString::fromStdString(path);
  }

  void Open(const QString& path) {
    harness.dialogs.answers.push_back(path);
    form.submenuopenClick();
  }

  // The shown colour of picture pixel (x, y), unpacked.
  Rgb Shown(int x, int y) {
    std::int32_t packed = form.ViewPointColor(x * 15, y * 15);
    return Rgb{static_cast<std::uint8_t>(packed & 255), static_cast<std::uint8_t>((packed >> 8) & 255),
               static_cast<std::uint8_t>((packed >> 16) & 255)};
  }

  void ExpectOpened(const QString& path, const QString& instructions = kClickInstruction) {
    EXPECT_EQ(form.Caption(), kTitle + "  " + path);
    EXPECT_EQ(form.Instructions->text(), instructions);
    EXPECT_TRUE(MenuEnabled(form.mnuFile));
    EXPECT_TRUE(form.mnuSaveAS->isEnabled());
    EXPECT_TRUE(MenuEnabled(form.mnuOptions));
    EXPECT_EQ(form.state.TranspIndex, 999);
    EXPECT_TRUE(form.Frame1->isHidden());
    EXPECT_TRUE(form.ViewHasPicture());
    EXPECT_FALSE(form.Parent->isHidden());
    EXPECT_EQ(harness.MessageTexts(), std::vector<QString>{});
    EXPECT_EQ(form.state.ImageWidth, 9);
    EXPECT_EQ(form.state.ImageHeight, 5);
    // The working bitmap: 8 bits, 256 colour-table entries, and the palette table read from it.
    std::vector<std::uint8_t> bmp = ReadBytes(form.state.WorkBmpPath.toStdString());
    ASSERT_GE(bmp.size(), 1078u);
    EXPECT_EQ(GetLe16(bmp, 28), 8);
    EXPECT_EQ(GetLe32(bmp, 10), 1078u);
    Image working = DecodeBmp(bmp);
    ASSERT_EQ(working.palette.size(), 256u);
    for (int i = 0; i < 256; ++i) {
      ASSERT_EQ(form.state.PaletteTable(PaletteTable::kPacked, i), PackRgb(working.palette[i])) << i;
    }
    // The clipboard keeps what the user copied before.
    EXPECT_EQ(harness.clipboard.held.text(), kCopiedBefore);
    EXPECT_EQ(harness.clipboard.bitmapsSet, 0);
  }

  TempDir files;
  WindowHarness harness;
  GIFForm& form = harness.Form();
};

TEST_F(OpenImageTest, OpensEveryFormatWithItsColours) {
  struct Case { std::string name; std::string options; std::string format; bool exact; };
  const std::vector<Case> cases{
      {"picture.gif", "", "", true},
      {"picture.bmp", "", "BMP3", true},
      {"picture.tif", "-compress LZW", "", true},
      {"picture.pcx", "", "", true},
      {"picture.png", "", "", true},
      {"interlaced.png", "-interlace PNG", "PNG48", true},
      {"picture.jpg", "-quality 95", "", false},
      {"picture.webp", "-define webp:lossless=true", "", true},
  };
  Image source = SourcePicture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString path = Make(c.name, c.options, c.format);
    harness.messages.shown.clear();
    Open(path);
    ExpectOpened(path);
    ASSERT_TRUE(harness.dialogs.requests.back().filter == form.state.OpenFilter);
    EXPECT_EQ(harness.dialogs.requests.back().initialName,
              "*.bmp;*.gif;*.jpg;*.jpeg;*.jpe;*.tif;*.tiff;*.pcx;*.png;*.webp");
    EXPECT_EQ(form.dialogcontrol.FileName, path);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 9; ++x) {
        Rgb want = source.PixelColor(x, y);
        Rgb got = Shown(x, y);
        if (c.exact) {
          ASSERT_EQ(got, want) << x << "," << y;
        } else {
          ASSERT_NEAR(got.red, want.red, 40) << x << "," << y;
          ASSERT_NEAR(got.green, want.green, 40) << x << "," << y;
          ASSERT_NEAR(got.blue, want.blue, 40) << x << "," << y;
        }
      }
    }
  }
}

// An animated WebP made by img2webp opens its first frame, and the instruction line says so until a
// still picture is opened.
TEST_F(OpenImageTest, AnAnimatedWebpOpensItsFirstFrameAndSaysSo) {
  const std::string first = Make("first.ppm").toStdString();
  const std::string second = Make("second.ppm", "-negate").toStdString();
  const QString animation = QString::fromStdString(files.File("animation.webp"));
  RunOrFail("img2webp -lossless " + Quote(first) + " " + Quote(second) + " " + Quote(first) + " -o " +
            Quote(animation.toStdString()) + " 2>/dev/null");
  Open(animation);
  ExpectOpened(animation, kClickInstruction +
                              "  The file is a WebP animation of 3 frames: only its first frame is opened and saved.");
  const Image source = SourcePicture();
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 9; ++x) ASSERT_EQ(Shown(x, y), source.PixelColor(x, y)) << x << "," << y;
  }
  const QString still = Make("still.png");
  Open(still);
  ExpectOpened(still);
}

TEST_F(OpenImageTest, APhotoOpensUprightByItsExifOrientationAndIsSavedSo) {
  // The source picture, each pixel an 8 x 8 JPEG block, stored 72 x 40 with the EXIF orientation 6 (to
  // be turned a quarter clockwise), written by Pillow: shown 40 x 72, stored cell (x, y) at (4 - y, x).
  constexpr int kCell = 8;
  std::string ppm = files.File("source.ppm");
  WriteBytes(ppm, EncodePpm(SourcePicture()));
  QString path = QString::fromStdString(files.File("portrait.jpg"));
  RunOrFail(std::string(kPython) + " -c 'import sys; from PIL import Image\n"
            "exif = Image.Exif()\nexif[0x0112] = 6\n"
            "Image.open(sys.argv[1]).resize((72, 40), Image.NEAREST)"
            ".save(sys.argv[2], quality=95, subsampling=0, exif=exif)' " +
            Quote(ppm) + " " + Quote(path.toStdString()));
  Open(path);
  ASSERT_EQ(harness.MessageTexts(), std::vector<QString>{});
  EXPECT_EQ(form.state.ImageWidth, 40);
  EXPECT_EQ(form.state.ImageHeight, 72);
  auto centre = [&](int cell) { return cell * kCell + kCell / 2; };
  Image source = SourcePicture();
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 9; ++x) {
      Rgb want = source.PixelColor(x, y);
      Rgb got = Shown(centre(4 - y), centre(x));
      ASSERT_NEAR(got.red, want.red, 12) << x << "," << y;
      ASSERT_NEAR(got.green, want.green, 12) << x << "," << y;
      ASSERT_NEAR(got.blue, want.blue, 12) << x << "," << y;
    }
  }

  harness.messages.answers = {kAnswerNo};  // the save question after a one-colour press
  QTest::mousePress(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(centre(1), centre(7)));
  ASSERT_EQ(form.state.MultiColorFlag, 0);
  std::string saved = files.File("portrait.gif");
  harness.dialogs.answers.push_back(QString::fromStdString(saved));
  form.mnuSaveAS->trigger();
  RgbaImage decoded = DecodeWithPillow(saved);
  ASSERT_EQ(decoded.width, 40);
  ASSERT_EQ(decoded.height, 72);
  EXPECT_EQ(decoded.At(centre(1), centre(7))[3], 0);  // the pressed background
  const auto& yellow = decoded.At(centre(4), centre(8));  // stored cell (8, 0)
  EXPECT_GT(yellow[0], 200);
  EXPECT_GT(yellow[1], 200);
  EXPECT_LT(yellow[2], 60);
  EXPECT_EQ(yellow[3], 255);
  const auto& white = decoded.At(centre(0), centre(0));  // stored cell (0, 4)
  EXPECT_GT(std::min({white[0], white[1], white[2]}), 240);
}

TEST_F(OpenImageTest, KeepsTheScreenDescriptorBytesOfAGifOnly) {
  QString gif = Make("logo.GIF");
  std::vector<std::uint8_t> bytes = ReadBytes(gif.toStdString());
  Open(gif);  // a capital .GIF counts as a GIF
  EXPECT_EQ(form.state.SourcePacked, bytes[10]);
  EXPECT_EQ(form.state.SourceAspect, bytes[12]);
  std::uint8_t packed = form.state.SourcePacked;
  Open(Make("picture.bmp"));
  EXPECT_EQ(form.state.SourcePacked, packed);
}

TEST_F(OpenImageTest, AFullPaletteGifIsNeitherReducedNorSentThroughTheWorkingGif) {
  Image full;
  full.width = 16;
  full.height = 16;
  for (int i = 0; i < 256; ++i) {
    full.palette.push_back(Rgb{static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i), 99});
    full.pixels.push_back(static_cast<std::uint8_t>(i));
  }
  std::string bmp = files.File("full.bmp");
  WriteBytes(bmp, EncodeBmp(full));
  Open(QString::fromStdString(bmp));
  EXPECT_FALSE(QFileInfo::exists(form.state.WorkGifPath));
  for (int i = 0; i < 256; ++i) EXPECT_EQ(form.state.PaletteTable(PaletteTable::kPacked, i), PackRgb(full.palette[i]));
}

TEST_F(OpenImageTest, AFewColourBitmapGoesThroughTheWorkingGif) {
  QString path = Make("sixteen.bmp", "-colors 16 -type Palette", "BMP3");
  Open(path);
  EXPECT_TRUE(QFileInfo::exists(form.state.WorkGifPath));
  ExpectOpened(path);
}

TEST_F(OpenImageTest, ACancelledDialogKeepsThePictureButDropsThePathAndInstruction) {
  QString first = Make("picture.bmp", "", "BMP3");
  Open(first);
  std::vector<std::uint8_t> workingBefore = ReadBytes(form.state.WorkBmpPath.toStdString());
  harness.dialogs.answers.push_back(std::nullopt);
  form.submenuopenClick();
  EXPECT_EQ(form.Caption(), kTitle);
  EXPECT_EQ(form.Instructions->text(), "");
  EXPECT_TRUE(harness.messages.shown.empty());
  EXPECT_TRUE(form.ViewHasPicture());
  EXPECT_FALSE(form.Parent->isHidden());
  EXPECT_TRUE(MenuEnabled(form.mnuFile));
  EXPECT_TRUE(form.mnuSaveAS->isEnabled());
  EXPECT_TRUE(MenuEnabled(form.mnuOptions));
  EXPECT_EQ(form.state.TranspIndex, 999);
  EXPECT_EQ(ReadBytes(form.state.WorkBmpPath.toStdString()), workingBefore);
}

// A failed open leaves the window exactly as it was: the picture, its choice, caption, menus, the name
// Save As proposes, the working bitmap, and what Ctrl+A then saves. A file that does not load says so
// with its name and the reason, as the batch gives it; a failure after the load says what failed.
TEST_F(OpenImageTest, AFailedOpenLeavesTheWindowAsItWas) {
  const QString first = Make("picture.bmp", "", "BMP3");
  std::string text = files.File("notes.gif");
  WriteBytes(text, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
  std::vector<std::uint8_t> jpeg = ReadBytes(Make("photo.jpg").toStdString());
  std::string truncated = files.File("truncated.jpg");
  WriteBytes(truncated, std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
  // Larger pictures, whose working bitmap the disk has no room for: of two colours, which go through
  // the working GIF, and of more than 256.
  std::string flat = files.File("flat.bmp");
  RunOrFail(std::string(kImageMagick) + " -size 300x200 xc:'#3366cc' -fill '#cc2222' -draw 'rectangle 20,20 80,80' " +
            Quote("BMP3:" + flat));
  std::string gradient = files.File("gradient.bmp");
  RunOrFail(std::string(kImageMagick) + " -size 300x200 gradient:red-blue " + Quote("BMP3:" + gradient));
  struct Case {
    std::string path;
    bool loads;                   // the component loads it; the open fails after that
    std::uint64_t fileSizeLimit;  // writes past this many bytes fail, as on a full disk; 0 for none
  };
  const std::vector<Case> cases{
      {text, false, 0}, {truncated, false, 0}, {flat, true, 20000}, {gradient, true, 20000}};
  harness.ShowActive();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    harness.messages.answers = {kAnswerNo};
    Open(first);
    QTest::mousePress(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    ASSERT_EQ(form.Backgroundbox->text(), "Index = 0");
    form.SetViewZoom(Zoom{16, 1});  // what the user looked at stays too
    ASSERT_EQ(form.ViewZoom(), (Zoom{16, 1}));
    const QPointF offsetBefore = form.ViewOffset();
    harness.messages.shown.clear();
    const WindowSnapshot before = form.TakeSnapshot();
    const std::vector<std::uint8_t> workingBefore = ReadBytes(form.state.WorkBmpPath.toStdString());
    const Image shownBefore = form.ShownPicture();

    {
      std::optional<FileSizeLimit> full;
      if (c.fileSizeLimit) full.emplace(c.fileSizeLimit);
      Open(QString::fromStdString(c.path));
    }
    ASSERT_EQ(harness.messages.shown.size(), 1u);
    const QString message = harness.messages.shown[0].text;
    if (c.loads) {
      EXPECT_TRUE(message.startsWith("Disk full")) << message.toStdString();
      EXPECT_EQ(harness.messages.shown[0].style, 0);
    } else {
      const std::string reported = BatchErrors("--info 0,0 " + Quote(c.path)).output;
      const std::string reason = reported.substr(reported.find(c.path + ": ") + c.path.size() + 2);
      EXPECT_EQ(message, "Cannot open file.\r\n" + QString::fromStdString(c.path) + "\r\n" +
                             QString::fromStdString(reason).trimmed());
      EXPECT_EQ(harness.messages.shown[0].style, 48);
    }
    EXPECT_TRUE(form.TakeSnapshot() == before);
    EXPECT_EQ(form.Caption(), kTitle + "  " + first);
    EXPECT_TRUE(MenuEnabled(form.mnuFile));
    EXPECT_TRUE(MenuEnabled(form.mnuOptions));
    EXPECT_TRUE(form.mnuSaveAS->isEnabled());
    EXPECT_FALSE(form.Parent->isHidden());
    EXPECT_EQ(form.dialogcontrol.FileName, first);
    EXPECT_EQ(form.state.ImageWidth, 9);
    EXPECT_EQ(ReadBytes(form.state.WorkBmpPath.toStdString()), workingBefore);
    EXPECT_EQ(form.ShownPicture().pixels, shownBefore.pixels);
    EXPECT_EQ(form.ShownPicture().palette, shownBefore.palette);
    EXPECT_EQ(form.Instructions->text(), before.instructions);
    EXPECT_EQ(form.ViewZoom(), (Zoom{16, 1}));
    EXPECT_EQ(form.ViewOffset(), offsetBefore);

    // Ctrl+A saves the picture still shown, with its background.
    const std::string saved = files.File("after-" + QFileInfo(QString::fromStdString(c.path)).baseName().toStdString() + ".gif");
    harness.dialogs.answers.push_back(QString::fromStdString(saved));
    QTest::keyClick(&form, Qt::Key_A, Qt::ControlModifier);
    RgbaImage decoded = DecodeWithPillow(saved);
    EXPECT_EQ(decoded.width, 9);
    EXPECT_EQ(decoded.At(1, 1)[3], 0);
    EXPECT_EQ(decoded.At(4, 2)[3], 255);
  }
}

TEST(OpenStartupFile, QuotesKeptNameNoFile) {
  TempDir files;
  const QString quoted = "\"" + QString::fromStdString(files.File("logo.gif")) + "\"";
  WindowHarness harness(quoted);
  harness.Form().FormActivate();
  EXPECT_EQ(harness.MessageTexts(), std::vector<QString>{"Cannot open file.\r\n" + quoted + "\r\nFile not found"});
  EXPECT_TRUE(harness.Form().state.StartupFile.isEmpty());
  EXPECT_TRUE(harness.dialogs.requests.empty());
}

TEST(OpenStartupFile, OpensAFileNamedWithSpacesAround) {
  TempDir files;
  std::string path = files.File("my picture.bmp");
  Image image;
  image.width = 2;
  image.height = 2;
  image.palette = {Rgb{9, 9, 9}};
  image.pixels.assign(4, 0);
  WriteBytes(path, EncodeBmp(image));
  WindowHarness harness("  " + QString::fromStdString(path) + " ");
  harness.Form().FormActivate();
  EXPECT_TRUE(harness.messages.shown.empty());
  EXPECT_EQ(harness.Form().Caption(), "Vitrello v4.2  " + QString::fromStdString(path));
  harness.Form().FormActivate();
  EXPECT_TRUE(harness.dialogs.requests.empty());
}

}  // namespace
}  // namespace vitrello::testing
