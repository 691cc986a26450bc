// SPDX-License-Identifier: GPL-3.0-or-later
// The working picture: the lowest-index hand-over, the open's colour steps (their order, their skipped
// failures, and the picture they leave in memory), the open's steps after them, and the save with the
// GIF patch, whole or not at all.
#include "imagefiles/open_steps.h"
#include "imagefiles/transparent_save.h"
#include "reduction/picture_colors.h"
#include "transparency/gif_source.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "codecs/bmp_codec.h"
#include "codecs/gif_codec.h"
#include "palette/background_choice.h"
#include "reduction/color_reduction.h"
#include "tests/support/restricted_run.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {


// width x height true-colour pixels, each a different colour.
Image ManyColours(std::int32_t width, std::int32_t height) {
  Image image;
  image.width = width;
  image.height = height;
  for (std::int32_t i = 0; i < width * height; ++i) {
    // Red holds the low byte of i and green the next one, so the colours stay distinct up to
    // 65,536 pixels; blue only varies them further. Pixel 300 becomes red 44, green 1, blue 132
    // (900 mod 256).
    image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                                             static_cast<std::uint8_t>(3 * i)});
  }
  return image;
}

// Red stands at entries 0, 2 and 5 and green at 1 and 4, so pixels 2 and 5 move to index 0 and
// pixel 4 to index 1. Blue occurs once and keeps index 3.
TEST(WithLowestIndices, EveryColourKeepsItsLowestIndex) {
  Image image = Paletted(6, 1, {kRed, kGreen, kRed, kBlue, kGreen, kRed}, {0, 1, 2, 3, 4, 5});
  Image handed = WithLowestIndices(image);
  EXPECT_EQ(handed.pixels, (std::vector<std::uint8_t>{0, 1, 0, 3, 1, 0}));
  EXPECT_EQ(handed.palette, image.palette);  // the palette itself stays
}

// Without a palette there are no repeated entries to merge, so the pixels must pass through and
// the image must not turn into a paletted one.
TEST(WithLowestIndices, ATrueColourImageComesBackAsItIs) {
  Image image = ManyColours(4, 3);
  Image handed = WithLowestIndices(image);
  EXPECT_EQ(handed.pixels, image.pixels);
  EXPECT_FALSE(handed.IsPaletted());
}

// A packed colour is red + 256 * green + 65536 * blue. Coordinates outside the picture, negative
// ones included, give a marker value instead of reading past the pixels.
TEST(PackedColorAt, ReadsPalettedAndTrueColourPixelsAndNothingOutside) {
  Image paletted = Paletted(2, 2, {Rgb{1, 2, 3}, Rgb{255, 128, 128}}, {0, 1, 1, 0});
  Image trueColour = ManyColours(2, 2);
  struct Case {
    const Image* image;
    std::int64_t x, y;
    std::int32_t packed;
  };
  // Pixel (1, 0) has index 1, so 255 + 256 * 128 + 65536 * 128 = 8421631. The true-colour pixel
  // (1, 1) is number 3 of ManyColours, so its bytes are 3, 0 and 9.
  const Case cases[] = {
      {&paletted, 0, 0, 1 + 256 * 2 + 65536 * 3},
      {&paletted, 1, 0, 8421631},
      {&paletted, 2, 0, kPointOutsidePicture},   // right of the last column
      {&paletted, 0, 2, kPointOutsidePicture},   // below the last row
      {&paletted, -1, 0, kPointOutsidePicture},
      {&trueColour, 1, 1, 3 + 256 * 0 + 65536 * 9},
  };
  for (const Case& c : cases) EXPECT_EQ(PackedColorAt(*c.image, c.x, c.y), c.packed) << c.x << "," << c.y;
}

// Records the steps as the window would take them; a named step can be made to fail.
class RecordingWorkspace : public OpenWorkspace {
 public:
  // The order in which the steps were called, failed ones included; the tests compare it whole, so
  // a missing, extra or swapped step shows up.
  std::vector<std::string> steps;
  std::string failing;
  int skipped = 0;

  // Swallows a RuntimeError and counts it, so the caller goes on with its next step. Exceptions of
  // other types still leave through here and fail the test.
  void Skip(const std::function<void()>& step) override {
    try {
      step();
    } catch (const RuntimeError&) {
      ++skipped;
    }
  }
  void Arm() override { steps.push_back("arm"); }
  void Yield() override { steps.push_back("yield"); }
  // The name is recorded before anything is encoded, so a step made to fail leaves the bytes as
  // they were, which is empty if no bitmap was saved earlier.
  void SaveWorkingBitmap(ImagingComponent& component) override {
    Record("save bitmap");
    bitmap = EncodeBmp(component.Current());
  }
  // Decodes what the last save left. With no bytes saved the decoding fails after the step is
  // recorded, and the shown picture does not change.
  void ShowWorkingBitmap() override {
    Record("show bitmap");
    shown = DecodeBmp(bitmap);
  }
  // The frame count goes into the step's name, so it has to be read before the animation is moved
  // away.
  void KeepAnimation(OpenedAnimation animation) override {
    Record("frames " + std::to_string(animation.animation.frameCount));
    kept = std::move(animation);
  }
  // Records no step, so the lists of expected steps do not tell when the view is read. Until a
  // bitmap has been shown it hands over an empty picture.
  Image ViewImage() const override { return WithLowestIndices(shown); }
  void SaveWorkingGif(ImagingComponent& component) override {
    Record("save gif");
    gif = EncodeGif(component.Current());
  }
  void LoadWorkingGif(ImagingComponent& component) override {
    Record("load gif");
    component.ImagePicture(DecodeGif(gif));
  }
  void KeepPixelSize(std::int16_t height, std::int16_t width) override {
    Record("size " + std::to_string(width) + " x " + std::to_string(height));
  }
  void FillPaletteTable() override {
    Record("palette table");
    LoadPaletteTable(table, shown);
  }
  // Tells in the step's name whether merged colours came with the call, without keeping them.
  void ReadyForPress(const std::optional<MergedColors>& merged) override {
    Record(merged ? "ready, merged" : "ready");
  }
  void KeepSourceScreenBytes(SourceScreenBytes bytes) override {
    Record("source bytes");
    source = bytes;
  }

  PaletteTable table;
  // Stays empty unless the open delivers source bytes, which lets a test tell "not delivered" from
  // bytes that are zero.
  std::optional<SourceScreenBytes> source;
  OpenedAnimation kept;

 private:
  // Adds the step first and raises afterwards, so a failing step still appears in the list. The
  // failure comes each time a step of that name is recorded.
  void Record(const std::string& step) {
    steps.push_back(step);
    if (step == failing) Raise(kErrDiskFull);
  }
  std::vector<std::uint8_t> bitmap;
  std::vector<std::uint8_t> gif;
  Image shown;
};

// The steps for a picture of fewer than 256 colours. The view is read between showing the bitmap
// and saving the GIF, but leaves no entry here.
const std::vector<std::string> kRoundTrip = {"arm", "yield",    "save bitmap", "show bitmap",
                                             "save gif",    "yield",    "load gif"};

// Three entries, two of them red, go out as a bitmap, come back through the view with lowest
// indices, and return from the GIF with a palette of 256.
TEST(BringTo256Colors, FewColoursTakeTheShownPictureBackThroughTheWorkingGif) {
  ImagingComponent component;
  component.ImagePicture(Paletted(3, 1, {kRed, kGreen, kRed}, {0, 1, 2}));
  RecordingWorkspace workspace;
  BringTo256Colors(component, workspace);
  EXPECT_EQ(workspace.steps, kRoundTrip);
  ASSERT_EQ(component.ColorCount(), 256);
  EXPECT_EQ(component.Current().pixels, (std::vector<std::uint8_t>{0, 1, 0}));  // index 2 is red again: 0
  EXPECT_EQ(component.Current().palette[2], kRed);
  EXPECT_EQ(component.Current().palette[255], Rgb{});  // padded with black
}

// 40 x 20 gives 800 colours, which one reduction brings to 256, with no working files involved. A
// picture that already has 256 entries must keep both its pixels and its palette.
TEST(BringTo256Colors, ManyColoursAreReducedOnceAndExactly256PassUntouched) {
  ImagingComponent many;
  many.ImagePicture(ManyColours(40, 20));
  RecordingWorkspace first;
  BringTo256Colors(many, first);
  EXPECT_EQ(first.steps, std::vector<std::string>{"arm"});
  EXPECT_EQ(many.ColorCount(), 256);

  std::vector<Rgb> palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = Rgb{static_cast<std::uint8_t>(i), 0, 0};
  // Uses just two of the 256 entries: what counts is the size of the palette, not how many entries
  // the pixels use.
  Image full = Paletted(2, 1, palette, {255, 7});
  ImagingComponent exact;
  exact.ImagePicture(full);
  RecordingWorkspace second;
  BringTo256Colors(exact, second);
  EXPECT_EQ(second.steps, std::vector<std::string>{"arm"});
  EXPECT_EQ(exact.Current().pixels, full.pixels);
  EXPECT_EQ(exact.Current().palette, full.palette);
}

// The step list equals the undisturbed one because each step is skipped on its own. The component
// keeps its earlier picture, so the GIF save and load still bring it to 256 colours.
TEST(BringTo256Colors, AFailingStepIsSkippedAndTheOthersRun) {
  ImagingComponent component;
  component.ImagePicture(Paletted(2, 1, {kRed, kBlue}, {0, 1}));
  RecordingWorkspace workspace;
  workspace.failing = "save bitmap";
  BringTo256Colors(component, workspace);
  EXPECT_EQ(workspace.steps, kRoundTrip);
  // The empty working bitmap fails to show, and the component then gets no picture from the view.
  EXPECT_EQ(workspace.skipped, 3);
  EXPECT_EQ(component.ColorCount(), 256);
}

// After the colour steps (here none: the picture has 256 colours), the steps in their order, each
// result kept as it comes: the frames dropped first and kept once the picture is shown; a GIF source's
// bytes last, and only for a name ending in ".gif".
TEST(OpenForPress, RunsTheStepsAfterTheColourStepsInOrder) {
  TempDir dir;
  std::vector<Rgb> palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = Rgb{static_cast<std::uint8_t>(i), 7, 9};
  const Image full = Paletted(3, 2, palette, {0, 1, 2, 3, 4, 5});
  WriteBytes(dir.File("full.GIF"), EncodeGif(full));
  WriteBytes(dir.File("full.bmp"), EncodeBmp(full));
  // One "arm" belongs to the colour steps, which record nothing else for a picture of 256 entries;
  // the other is the open's own.
  const std::vector<std::string> steps = {"frames 1",    "arm",      "arm",   "size 3 x 2",   "save bitmap",
                                          "yield",       "show bitmap", "frames 1", "yield", "palette table"};
  for (const char* name : {"full.GIF", "full.bmp"}) {
    SCOPED_TRACE(name);
    ImagingComponent component;
    component.ImageFile(dir.File(name));
    RecordingWorkspace workspace;
    OpenForPress(component, dir.File(name), workspace, false);
    std::vector<std::string> expected = steps;
    expected.push_back("ready");
    if (IsGifPath(name)) expected.push_back("source bytes");
    EXPECT_EQ(workspace.steps, expected);
    // Entry 5 of the palette has red 5, so this shows the table was filled from the shown picture.
    EXPECT_EQ(workspace.table(PaletteTable::kRed, 5), 5);
    EXPECT_EQ(workspace.source.has_value(), IsGifPath(name));
  }
}

// A failure after the colour steps ends the open there; with keepEntryFree a full palette of 256
// colours gives up one entry first.
TEST(OpenForPress, AFailureAfterTheColourStepsEndsTheOpenThere) {
  std::vector<Rgb> palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = Rgb{static_cast<std::uint8_t>(i), 0, 0};
  // Each of the 256 pixels has an index of its own, so no entry is unused and a free one can come
  // only from merging colours.
  std::vector<std::uint8_t> indices(256);
  for (int i = 0; i < 256; ++i) indices[i] = static_cast<std::uint8_t>(i);
  ImagingComponent component;
  component.ImagePicture(Paletted(16, 16, palette, indices));
  RecordingWorkspace workspace;
  // With 256 colours the colour steps save no bitmap, so this failure falls on the save after
  // them, which is not skipped.
  workspace.failing = "save bitmap";
  // No file of this name is needed: the open ends before it gets to the source bytes.
  EXPECT_EQ(ErrorNumberOf([&] { OpenForPress(component, "picture.gif", workspace, true); }), kErrDiskFull);
  EXPECT_EQ(workspace.steps, (std::vector<std::string>{"frames 1", "arm", "arm", "size 16 x 16", "save bitmap"}));
  // The entry was freed before the failing save, and the component keeps that change although the
  // open did not finish.
  EXPECT_TRUE(HasSpareEntry(component.Current()));
}

// Runs the same round trip twice, once through real files and once in memory, and wants equal
// pixels and palettes. Green stands at entries 0 and 2, so a missing hand-over to lowest indices
// would show.
TEST(MemoryWorkspace, GivesThePictureTheWorkingFilesGive) {
  // Through files, as the window does: working bitmap, view, working GIF, through the component.
  TempDir dir;
  Image source = Paletted(4, 2, {kGreen, kRed, kGreen, kBlue}, {0, 1, 2, 3, 3, 2, 1, 0});
  ImagingComponent throughFiles;
  throughFiles.ImagePicture(source);
  throughFiles.ReduceColors(256, false, true);
  throughFiles.SaveImage(dir.File("TEMP.BMP"));
  // Takes the place of the view, which hands over the shown bitmap with lowest indices.
  throughFiles.ImagePicture(WithLowestIndices(DecodeBmp(ReadBytes(dir.File("TEMP.BMP")))));
  throughFiles.SaveImage(dir.File("TEMP.GIF"));
  throughFiles.ImageFile(dir.File("TEMP.GIF"));

  ImagingComponent inMemory;
  inMemory.ImagePicture(source);
  MemoryWorkspace workspace;
  BringTo256Colors(inMemory, workspace);
  EXPECT_EQ(inMemory.Current().pixels, throughFiles.Current().pixels);
  EXPECT_EQ(inMemory.Current().palette, throughFiles.Current().palette);

  workspace.SaveWorkingBitmap(inMemory);
  workspace.ShowWorkingBitmap();
  EXPECT_EQ(workspace.Opened().shown.pixels, inMemory.Current().pixels);
  EXPECT_EQ(workspace.Opened().shown.palette, inMemory.Current().palette);
}

// The batch keeps the working files as the pictures they hold: the same as the codecs' round trips.
TEST(MemoryWorkspace, WorkingPicturesAreWhatTheCodecsReadBack) {
  std::vector<Rgb> full(256);
  for (int i = 0; i < 256; ++i) full[i] = Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 9};
  std::vector<std::uint8_t> indices(7 * 3);
  // Steps of 41 wrapped at 256 spread the indices over the palette: pixel 7 gets 287 - 256 = 31.
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i * 41);
  struct Case {
    const char* name;
    Image image;
  };
  // The odd widths matter because bitmap rows are padded to a multiple of four bytes. The last
  // picture has 779 colours, more than a GIF's palette can hold.
  const Case cases[] = {
      {"full palette, odd width", Paletted(7, 3, full, indices)},
      {"few entries", Paletted(3, 2, {kRed, kGreen, kBlue}, {0, 1, 2, 2, 1, 0})},
      {"true colour, few colours", TrueColor(3, 1, {kRed, kGreen, kRed})},
      {"true colour, many colours", ManyColours(41, 19)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Image bitmap = DecodeBmp(EncodeBmp(c.image));
    const Image shown = WorkingBitmapPicture(c.image);
    EXPECT_EQ(shown.width, bitmap.width);
    EXPECT_EQ(shown.height, bitmap.height);
    EXPECT_EQ(shown.palette, bitmap.palette);
    EXPECT_EQ(shown.pixels, bitmap.pixels);
    // A GIF stores palette indices, so a true-colour picture is reduced before encoding;
    // WorkingGifPicture takes it unreduced and must arrive at the same result.
    const Image gif =
        DecodeGif(EncodeGif(c.image.IsPaletted() ? c.image : ReduceToPalette(c.image, 256, false)));
    const Image loaded = WorkingGifPicture(c.image);
    EXPECT_EQ(loaded.width, gif.width);
    EXPECT_EQ(loaded.height, gif.height);
    EXPECT_EQ(loaded.palette, gif.palette);
    EXPECT_EQ(loaded.pixels, gif.pixels);
  }
}

// The dot belongs to the ending, so ".gif" alone counts and "gif" does not. Names shorter than
// four characters, the empty one included, must give false.
TEST(IsGifPath, TheLastFourCharactersInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"a.gif", true}, {"/x/LOGO.GIF", true}, {"b.Gif", true}, {".gif", true}, {"gif", false},
      {"a.gif ", false}, {"a.giff", false}, {"a.bmp", false}, {"", false},
  };
  for (auto [path, gif] : cases) EXPECT_EQ(IsGifPath(path), gif) << '"' << path << '"';
}

TEST(ReadSourceScreenBytes, ReadsThePackedFieldsAndAspectBytes) {
  TempDir dir;
  // After the six signature bytes come width 4 and height 2, low byte first, then the packed
  // fields at offset 10, the background index at 11 and the aspect byte at 12.
  std::vector<std::uint8_t> header = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 2, 0, 0xB3, 9, 0x31};
  WriteBytes(dir.File("s.gif"), header);
  SourceScreenBytes bytes = ReadSourceScreenBytes(dir.File("s.gif"));
  EXPECT_EQ(bytes.packed, 0xB3);
  EXPECT_EQ(bytes.aspect, 0x31);

  // Twelve bytes remain, so the packed fields are still there but the aspect byte is missing; that
  // must raise an error instead of giving a made-up value.
  header.pop_back();
  WriteBytes(dir.File("short.gif"), header);
  EXPECT_EQ(ErrorNumberOf([&] { ReadSourceScreenBytes(dir.File("short.gif")); }), kErrPastEndOfFile);
}

TEST(FinishForSave, ReducesOnlyAPictureOfMoreThan256Colours) {
  ImagingComponent many;
  many.ImagePicture(ManyColours(30, 30));
  FinishForSave(many);
  EXPECT_EQ(many.ColorCount(), 256);

  ImagingComponent few;
  Image small = Paletted(2, 1, {kRed, kBlue}, {1, 0});
  few.ImagePicture(small);
  FinishForSave(few);
  EXPECT_EQ(few.ColorCount(), 2);  // not padded: only above 256 is reduced
}

TEST(SaveWithTransparency, AGifIsPatchedAndOtherFormatsAreNot) {
  TempDir dir;
  std::vector<Rgb> palette(256);
  palette[0] = kRed;
  palette[5] = kBlue;
  ImagingComponent component;
  component.ImagePicture(Paletted(3, 2, palette, {5, 5, 0, 5, 0, 5}));
  std::uint8_t sourcePacked = 0;
  SaveWithTransparency(component, dir.File("out.GIF"), GifPatchInput{3, 2, 5, 0, true}, sourcePacked);
  // 0x87 is the global palette flag, 0x80, plus the size field 7, which stands for 2^(7 + 1) = 256
  // entries. The save writes it back through the caller's variable.
  EXPECT_EQ(sourcePacked, 0x87);
  std::string info = RunOrFail("gifsicle --info " + Quote(dir.File("out.GIF")) + " 2>&1");
  EXPECT_NE(info.find("transparent 5"), std::string::npos) << info;
  RgbaImage decoded = DecodeWithPillow(dir.File("out.GIF"));
  // Pixel (0, 0) has index 5 and turns transparent, while (2, 0) has index 0 and stays opaque red.
  EXPECT_EQ(decoded.At(0, 0)[3], 0);
  EXPECT_EQ(decoded.At(2, 0), (std::array<int, 4>{255, 0, 0, 255}));

  // The same patch input must have no effect on a bitmap: index 5 stays plain blue.
  SaveWithTransparency(component, dir.File("out.bmp"), GifPatchInput{3, 2, 5, 0, true}, sourcePacked);
  Image bmp = DecodeWithImageMagick(dir.File("out.bmp"));
  EXPECT_EQ(bmp.PixelColor(2, 0), kRed);
  EXPECT_EQ(bmp.PixelColor(0, 0), kBlue);
}

// A 256-colour picture, index 5 its background, and the patch input that makes 5 transparent.
Image BackgroundFive() {
  std::vector<Rgb> palette(256);
  palette[0] = kRed;
  palette[5] = kBlue;
  return Paletted(3, 2, palette, {5, 5, 0, 5, 0, 5});
}
const GifPatchInput kFiveTransparent = GifPatchInput{3, 2, 5, 0, true};

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // A directory is listed in no particular order, so the names are sorted before they are compared
  // with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// A full disk met by the patch, after the component's write has succeeded: the file size limit lies one
// byte short of the patched file's length.
TEST(SaveWithTransparency, AFullDiskDuringThePatchLeavesTheTargetAsItWas) {
  TempDir dir;
  ImagingComponent component;
  component.ImagePicture(BackgroundFive());
  std::uint8_t sourcePacked = 0x71;
  SaveWithTransparency(component, dir.File("whole.gif"), kFiveTransparent, sourcePacked);
  // The same component and patch input are saved again below, so this length tells where the limit
  // has to lie.
  const std::size_t patchedLength = ReadBytes(dir.File("whole.gif")).size();
  const std::string target = dir.File("old.gif");
  const std::vector<std::uint8_t> old{'o', 'l', 'd'};
  WriteBytes(target, old);

  // Set again because a successful save may change it; the check below needs a known value from
  // before the failing save.
  sourcePacked = 0x71;
  std::string text;
  int number = 0;
  {
    FileSizeLimit limit(patchedLength - 1);
    number = ErrorNumberOf([&] { SaveWithTransparency(component, target, kFiveTransparent, sourcePacked); }, &text);
  }
  EXPECT_EQ(number, kErrDiskFull);
  // The message names the file the user asked for, not a temporary one.
  EXPECT_EQ(text, "Disk full: " + target);
  EXPECT_EQ(ReadBytes(target), old);
  EXPECT_EQ(sourcePacked, 0x71);
  // Nothing else may be left in the folder, such as a half-written temporary file.
  EXPECT_EQ(FolderNames(dir.Path().string()), (std::vector<std::string>{"old.gif", "whole.gif"}));
}

TEST(SaveWithTransparency, AFileTheUserMayNotWriteIsRefusedAndStaysAsItWas) {
  // Permission bits do not hold root back, so the check means something only when run as an
  // ordinary user.
  if (!GoOnAsOrdinaryUser()) return;
  // One name for the save with the patch and one for the save without it: both must refuse.
  for (const char* name : {"protected.gif", "protected.bmp"}) {
    TempDir dir;
    const std::string target = dir.File(name);
    const std::vector<std::uint8_t> old{'o', 'l', 'd'};
    WriteBytes(target, old);
    ::chmod(target.c_str(), 0444);
    ImagingComponent component;
    component.ImagePicture(BackgroundFive());
    std::uint8_t sourcePacked = 0x71;
    std::string text;
    EXPECT_EQ(ErrorNumberOf([&] { SaveWithTransparency(component, target, kFiveTransparent, sourcePacked); }, &text),
              kErrPermissionDenied);
    EXPECT_EQ(text, "Permission denied: " + target);
    EXPECT_EQ(ReadBytes(target), old) << name;
    // The folder itself is writable, so replacing the file by a rename would succeed despite its
    // mode 0444. The save has to refuse by the file's own permission and leave no other file
    // behind.
    EXPECT_EQ(FolderNames(dir.Path().string()), std::vector<std::string>{name});
  }
}

}  // namespace
}  // namespace vitrello::testing
