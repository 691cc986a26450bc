// SPDX-License-Identifier: GPL-3.0-or-later
// vitrello-batch as a script runs it: usage errors, a bad file among good ones, existing outputs and
// inputs, the detail panel's text, Cancel Transparency, and parallel runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <filesystem>
#include <string>
#include <vector>

#include "base/byte_file.h"
#include "codecs/gif_codec.h"
#include "tests/support/restricted_run.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

namespace fs = std::filesystem;

// The detail panel states a colour as red + 256 * green + 65536 * blue. kA is thus 10 + 5120 +
// 1966080 = 1971210 and kB 200 + 25600 + 3276800 = 3302600, the packed numbers that
// InfoPrintsTheDetailPanel expects. Change a component here and those numbers change too.
constexpr Rgb kA{10, 20, 30};
constexpr Rgb kB{200, 100, 50};
// It stands once, at 3,0. No tested panel compares that pixel, but it gives the picture a third
// colour.
constexpr Rgb kC{1, 2, 3};

// Row 0: A A B C; row 1: A B A B. As a 24-bit BMP its colours take indices in order of first
// appearance: A 0, B 1, C 2.
Image InfoPicture() {
  Image image;
  image.width = 4;
  image.height = 2;
  // Three bytes a pixel, row by row, with the palette left empty: 8 colours become 24 bytes for
  // the 4 x 2 picture.
  for (Rgb c : {kA, kA, kB, kC, kA, kB, kA, kB}) image.pixels.insert(image.pixels.end(), {c.red, c.green, c.blue});
  return image;
}

// GoogleTest builds a new fixture object for each test, so every test works in a TempDir of its
// own and names such as in.gif or out can recur from one test to the next.
class BatchCommandTest : public ::testing::Test {
 protected:
  // A 24 x 16 logo on a flat background, as ImageMagick writes it in the format of the name's ending.
  std::string Logo(const std::string& name) {
    // The name may include a subfolder, as in sub/same.bmp; the test has to create that folder
    // first.
    std::string path = dir.File(name);
    // The rectangle covers columns 6 to 17 and rows 4 to 11. Pixels 0,0 and 23,15 are therefore
    // background and 10,8 is logo, which is what ExpectTransparentBackground reads; move the
    // rectangle and those points must move with it.
    RunOrFail("convert-im6.q16 -size 24x16 xc:'#3366cc' -fill '#cc2222' -draw 'rectangle 6,4 17,11' " +
              Quote(path));
    return path;
  }
  // Splits at each newline and leaves the newline out. Text after the last newline is dropped, so
  // "a\nb" gives just "a", and a message that does not end its line is missing from the count.
  std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The condition assigns end before anything reads it, so it needs no initial value; start then
    // moves past the newline just found.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }
  // Checks two opposite background corners and one logo pixel of a finished GIF. It expects Logo's
  // geometry and exact logo colour, so it suits sources that keep colours exactly, not a JPEG.
  void ExpectTransparentBackground(const std::string& gif) {
    RgbaImage decoded = DecodeWithPillow(gif);
    // An ASSERT in a helper returns from the helper alone: it keeps the reads below from a picture
    // of another width, while the calling test goes on.
    ASSERT_EQ(decoded.width, 24);
    EXPECT_EQ(decoded.At(0, 0)[3], 0) << gif;
    EXPECT_EQ(decoded.At(23, 15)[3], 0) << gif;
    // Alpha 255 shows that the logo stayed opaque, and the exact red shows that the right palette
    // entry was kept for it.
    EXPECT_EQ(decoded.At(10, 8), (std::array<int, 4>{0xCC, 0x22, 0x22, 255})) << gif;
  }

  TempDir dir;
};

TEST_F(BatchCommandTest, UsageErrorsExitWithTwoAndSaySo) {
  // The input exists and is a good picture, so a refusal below comes from the arguments and not
  // from the file.
  std::string in = Logo("in.gif");
  // Among the entries without a remark, --at 1 has no Y, -1,2 has a negative X, 1,2x has a letter
  // after the number, -j 0 asks for no jobs, and --out-dir at the end has no value. The last ones
  // mix modes that exclude each other.
  const std::vector<std::string> cases = {
      "",
      Quote(in),                                               // no output named
      "-o out.gif",                                            // no file
      "-o out.bmp " + Quote(in),                               // not a GIF name
      "-o out.gif " + Quote(in) + " " + Quote(in),             // -o for two files
      "-o out.gif --out-dir d " + Quote(in),
      "--at 1 -o out.gif " + Quote(in),
      "--at -1,2 -o out.gif " + Quote(in),
      "--at 1,2x -o out.gif " + Quote(in),
      "--flatten pink -o out.gif " + Quote(in),
      "-j 0 --out-dir d " + Quote(in),
      "--out-dir",
      "--bogus " + Quote(in),
      "--info 1,1",
      "--info 1,1 " + Quote(in) + " " + Quote(in),
      "--info 1,1 --flatten white " + Quote(in),
      "--cancel-transparency --at 1,1 " + Quote(in),
      "--info 1,1 --cancel-transparency " + Quote(in),
  };
  for (const std::string& arguments : cases) {
    CommandResult result = BatchErrors(arguments);
    // Exit code 2 means a wrong command line; a file that fails gives 1 in the tests below.
    // Scripts can tell the two apart.
    EXPECT_EQ(result.exitCode, 2) << arguments << "\n" << result.output;
    EXPECT_NE(result.output.find("Try 'vitrello-batch --help'"), std::string::npos) << arguments;
  }
  EXPECT_FALSE(fs::exists(dir.File("out.gif")));
}

// --help is a summary that fits a terminal, as pngquant's and gifsicle's are; the prose is the manual's.
TEST_F(BatchCommandTest, HelpIsTheSynopsisAndALineForEachOption) {
  // Run is named in full because, inside a TEST_F body, the bare name would find the private
  // member Run of ::testing::Test first.
  const CommandResult result = vitrello::testing::Run(Batch() + " --help");
  EXPECT_EQ(result.exitCode, 0);
  const std::vector<std::string> lines = Lines(result.output);
  EXPECT_LE(lines.size(), 60u);
  // The length is in bytes, so a character outside ASCII in the help text would count as more than
  // one.
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
  // front() and back() below are undefined on an empty vector, so the test stops here if nothing
  // was printed.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Usage: vitrello-batch [OPTION]... -o OUT.gif|OUT.png|OUT.webp FILE");
  // Lines drops an unfinished last line, so this also requires the help to end with a newline.
  EXPECT_EQ(lines.back(), "The manual has the details: man vitrello-batch");
  // Each option on a line of its own, with its short form beside it where it has one.
  for (const char* tag : {"      --at X,Y ", "  -o, --output OUT.gif|OUT.png|OUT.webp", "      --out-dir DIR ",
                          "  -f, --force ", "  -j, --jobs N ", "      --info X,Y FILE ", "  -h, --help ",
                          "      --transparent COLOUR ", "      --cancel-transparency FILE.gif..."}) {
    // The newline in front ties the tag to the start of a line. The usage line is the first of the
    // output and has none before it, so its mention of -o cannot satisfy the check.
    EXPECT_NE(result.output.find(std::string("\n") + tag), std::string::npos) << tag;
  }
  for (const char* manualOnly : {"SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "Graphic Control Extension"}) {
    EXPECT_EQ(result.output.find(manualOnly), std::string::npos) << manualOnly;
  }
  EXPECT_EQ(vitrello::testing::Run(Batch() + " -h").output, result.output);
}

TEST_F(BatchCommandTest, ABadFileIsReportedInOneLineAndTheOthersSucceed) {
  std::string good1 = Logo("good1.gif");
  std::string good2 = Logo("good2.bmp");
  std::string good3 = Logo("good3.tif");
  // The two letters of a BMP signature and three more bytes: enough to be taken for a BMP, too
  // short for its header, so the failure comes from the BMP decoder rather than from format
  // detection.
  WriteBytes(dir.File("bad.bmp"), {'B', 'M', 1, 2, 3});
  std::string out = dir.File("out");
  CommandResult result = BatchErrors("-j 2 --out-dir " + Quote(out) + " " + Quote(good1) + " " +
                                     Quote(dir.File("bad.bmp")) + " " + Quote(good2) + " " +
                                     Quote(dir.File("missing.pcx")) + " " + Quote(good3));
  // One failing file is enough for exit code 1, although three outputs are written.
  EXPECT_EQ(result.exitCode, 1);
  std::vector<std::string> lines = Lines(result.output);
  ASSERT_EQ(lines.size(), 2u) << result.output;
  // With two jobs the order of the messages is not fixed. Sorted, the line for bad.bmp comes
  // before the one for missing.pcx.
  std::sort(lines.begin(), lines.end());
  // rfind with position 0 can match only at the start, so this is a test for the prefix; the rest
  // of the BMP reason is left open here.
  EXPECT_EQ(lines[0].rfind("vitrello-batch: " + dir.File("bad.bmp") + ": Invalid picture: BMP: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "vitrello-batch: " + dir.File("missing.pcx") + ": File not found");
  EXPECT_EQ(result.output.find('\r'), std::string::npos);  // no progress line off a terminal
  // An output takes its input's name with the ending changed to .gif, so good2.bmp becomes
  // good2.gif.
  for (const char* name : {"good1.gif", "good2.gif", "good3.gif"}) ExpectTransparentBackground(out + "/" + name);
  EXPECT_FALSE(fs::exists(out + "/bad.gif"));
  // Nothing is left behind under a temporary name.
  std::size_t entries = std::distance(fs::directory_iterator(out), fs::directory_iterator());
  // The directory iterator also lists names that begin with a dot, so a hidden temporary file
  // would make this more than three.
  EXPECT_EQ(entries, 3u);
}

// PNG files open by their contents as the other formats do: an opaque logo, a logo on a transparent
// background (whose transparent area is one colour, picked at 0,0), and a cut file reported in one line.
TEST_F(BatchCommandTest, PngFilesOpenAndABrokenOneIsReportedInOneLineNamingItOnce) {
  std::string opaque = Logo("opaque.png");
  std::string transparent = dir.File("transparent.png");
  // PNG32: makes ImageMagick write red, green, blue and alpha for each pixel, so the transparent
  // background is stored as alpha and not as a palette entry.
  RunOrFail("convert-im6.q16 -size 24x16 xc:none -fill '#cc2222' -draw 'rectangle 6,4 17,11' PNG32:" +
            Quote(transparent));
  std::vector<std::uint8_t> whole = ReadBytes(opaque);  // cut in half
  std::string cut = dir.File("cut.png");
  whole.resize(whole.size() / 2);
  WriteBytes(cut, whole);
  std::string out = dir.File("out");
  CommandResult result = BatchErrors("--out-dir " + Quote(out) + " " + Quote(opaque) + " " + Quote(transparent) +
                                     " " + Quote(cut));
  EXPECT_EQ(result.exitCode, 1);
  // The comparison is with the whole output, so it also shows that the two good files print
  // nothing.
  EXPECT_EQ(result.output, "vitrello-batch: " + cut + ": Invalid picture: PNG: the file ends before its data does\n");
  ExpectTransparentBackground(out + "/opaque.gif");
  ExpectTransparentBackground(out + "/transparent.gif");
  EXPECT_FALSE(fs::exists(out + "/cut.gif"));
}

TEST_F(BatchCommandTest, OutDirIsMadeWithTheFoldersAboveIt) {
  std::string in = Logo("in.gif");
  // Of this path just the test's own folder exists; out, test and deep are all created by the run.
  RunOrFail(Batch() + " --out-dir " + Quote(dir.File("out/test/deep")) + " " + Quote(in));
  ExpectTransparentBackground(dir.File("out/test/deep/in.gif"));
  // A file where a folder should be is reported by its name, and nothing is written.
  WriteBytes(dir.File("plain"), {1});
  CommandResult result = BatchErrors("--out-dir " + Quote(dir.File("plain/sub")) + " " + Quote(in));
  EXPECT_EQ(result.exitCode, 1);
  // The message names plain, the level that stands in the way, and not the plain/sub that was
  // asked for. It speaks of the option instead of an input, because no input is at fault.
  EXPECT_EQ(result.output, "vitrello-batch: --out-dir: " + dir.File("plain") + " exists and is not a folder\n");
}

// Each failing file has one line, which names it once and says why, whatever the failure.
TEST_F(BatchCommandTest, EachFailureIsOneLineThatNamesTheFileOnceAndSaysWhy) {
  std::string in = Logo("in.bmp");
  WriteBytes(dir.File("bad.bmp"), {'B', 'M', 1, 2, 3});
  // Opening a FIFO for reading normally waits until someone opens it for writing, which nobody
  // does here. A program that opened it before looking at its type would hang this test.
  ASSERT_EQ(::mkfifo(dir.File("pipe.gif").c_str(), 0600), 0);
  fs::create_directory(dir.File("folder.gif"));
  // A newline in a file name would break the rule of one line for each failure, so the message is
  // expected to quote such a name and write the newline as a backslash and n.
  std::string newline = dir.File("two\nlines.bmp");
  fs::copy_file(dir.File("bad.bmp"), newline);
  // For a progressive JPEG libjpeg holds the coefficients of the whole picture before it yields
  // pixels, and 1x1 sampling keeps three components at full size: 4096 x 4096 x 3 x 2 bytes = 96
  // MiB. The decoded pixels at three bytes each take 48 MiB.
  RunOrFail("convert-im6.q16 -size 4096x4096 xc:'#3366cc' -interlace JPEG -sampling-factor 1x1 " +
            Quote(dir.File("progressive.jpg")));
  // 252 letters and the four of ".gif" make 256 bytes, one more than a file name may have.
  const std::string tooLong = dir.File(std::string(252, 'n') + ".gif");
  // The expected line is the program's name, file and reason joined by colons. Arguments that end
  // in " --prlimit" are marked for the loop below; the marker is no option of the program.
  struct Case {
    std::string arguments;
    std::string file;  // the file the line names
    std::string reason;
  };
  // When the output is at fault, the line still starts with the input being worked on and the
  // reason names the output. A folder is refused alike with and without --force. A status file in
  // /proc opens with the running program's name, so the bytes expected for it change if the
  // program is renamed.
  const std::vector<Case> cases{
      {"-o " + Quote(dir.File("o.gif")) + " " + Quote(dir.File("bad.bmp")), dir.File("bad.bmp"),
       "Invalid picture: BMP: data ends at offset 5 in the file header (16 bytes needed at offset 2)"},
      {"-o " + Quote(dir.File("o.gif")) + " " + Quote(dir.File("missing.bmp")), dir.File("missing.bmp"),
       "File not found"},
      {"--info 0,0 /proc/self/status", "/proc/self/status",
       "Invalid picture: not a GIF, BMP, JPEG, TIFF, PCX, PNG or WebP file (it starts with 4E 61 6D 65 3A 09 76 69)"},
      {"--cancel-transparency " + Quote(dir.File("pipe.gif")), dir.File("pipe.gif"),
       "Path/File access error: not a regular file but a pipe (FIFO)"},
      {"--cancel-transparency /dev/zero", "/dev/zero",
       "Path/File access error: not a regular file but a character device"},
      {"--force -o " + Quote(dir.File("folder.gif")) + " " + Quote(in), in,
       "Path/File access error: " + dir.File("folder.gif") + ": it is a folder"},
      {"-o " + Quote(dir.File("folder.gif")) + " " + Quote(in), in,
       "Path/File access error: " + dir.File("folder.gif") + ": it is a folder"},
      {"-o " + Quote(tooLong) + " " + Quote(in), in,
       "Path/File access error: " + tooLong + ": the name is too long (at most 255 bytes a name and 4095 a path)"},
      {"-o " + Quote(dir.File("o.gif")) + " " + Quote(newline), "\"" + dir.File("two\\nlines.bmp") + "\"",
       "Invalid picture: BMP: data ends at offset 5 in the file header (16 bytes needed at offset 2)"},
      // libjpeg's own allocation fails under this limit; the picture's does not.
      {"--info 0,0 " + Quote(dir.File("progressive.jpg")) + " --prlimit", dir.File("progressive.jpg"), "Out of memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::string arguments = c.arguments;
    std::string limit;
    if (arguments.ends_with(" --prlimit")) {
      // Cuts off the marker, which is 10 characters long with its leading space, so that the
      // program does not see it.
      arguments.resize(arguments.size() - 10);
      // 120 << 20 is 125829120 bytes of address space, 120 MiB: room for the 48 MiB of pixels, but
      // not for libjpeg's 96 MiB beside the program itself.
      limit = "prlimit --as=" + std::to_string(120 << 20) + " ";
    }
    // The order of the redirections matters: standard error first goes where standard output was
    // going, then standard output is thrown away. What is captured is the errors alone.
    CommandResult result = vitrello::testing::Run(limit + Batch() + " " + arguments + " 2>&1 >/dev/null");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "vitrello-batch: " + c.file + ": " + c.reason + "\n");
  }
  // An ordinary file given as the output folder fails before any input is tried, so its line has
  // no input name and does not fit the table above.
  CommandResult folder = BatchErrors("--out-dir " + Quote(in) + " " + Quote(in));
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_EQ(folder.output, "vitrello-batch: --out-dir: " + in + " exists and is not a folder\n");
}

TEST_F(BatchCommandTest, APictureTooLargeToOpenIsRefusedFromItsHeaderWithItsSize) {
  // A 1 x 1 PCX whose header states 40000 x 2; its data are not there.
  std::vector<std::uint8_t> pcx(128, 0);
  pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[65] = 1;
  // PCX states the last column and row, not the size: 39999 - 0 + 1 = 40000 wide and 1 - 0 + 1 = 2
  // high. Offset 66 holds the bytes in a line, which match the width at one byte a pixel.
  PutLe16(pcx, 8, 39999), PutLe16(pcx, 10, 1), PutLe16(pcx, 66, 40000);
  WriteBytes(dir.File("wide.pcx"), pcx);
  CommandResult result = BatchErrors("--info 0,0 " + Quote(dir.File("wide.pcx")));
  EXPECT_EQ(result.exitCode, 1);
  // 40000 x 2 is 80000 pixels, far below the total allowed, so it is the limit of 32767 on one
  // side that refuses it. As the file ends with its header, a message about size and not about
  // missing data shows that the check comes first.
  EXPECT_EQ(result.output, "vitrello-batch: " + dir.File("wide.pcx") + ": The picture is 40000 x 2 pixels, too large "
                           "to open. The largest picture that opens is 32767 pixels wide or high and 134217728 pixels "
                           "in all.\n");
}

TEST_F(BatchCommandTest, ATwoColourBackgroundNeedsFlatten) {
  std::string in = dir.File("checker.bmp");
  // pattern:gray50 alternates black and white pixels and +level-colors turns them into the two
  // given colours, so each background pixel differs from the one beside it.
  RunOrFail("convert-im6.q16 -size 24x16 pattern:gray50 +level-colors '#c8dcf0,#f0f0c8' -fill '#cc2222' -draw "
            "'rectangle 6,4 17,11' ppm:- | ppmtobmp -quiet > " + Quote(in));
  std::string out = dir.File("checker.gif");
  CommandResult refused = BatchErrors("-o " + Quote(out) + " " + Quote(in));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.output, "vitrello-batch: " + in + ": the background has two colours; use --flatten\n");
  EXPECT_FALSE(fs::exists(out));

  // On the rightmost column colour 1 is the pixel to the left: two colours there too, which a button
  // makes one.
  CommandResult edge = BatchErrors("--at 23,0 -o " + Quote(out) + " " + Quote(in));
  EXPECT_EQ(edge.exitCode, 1);
  EXPECT_EQ(edge.output, refused.output);
  const std::string edgeOut = dir.File("edge.gif");
  RunOrFail(Batch() + " --at 23,15 --flatten white -o " + Quote(edgeOut) + " " + Quote(in));
  RgbaImage fromTheEdge = DecodeWithPillow(edgeOut);
  // Columns 20 to 23 of the last row hold both colours by turns and lie outside the logo, so this
  // fails if just one of the two became transparent.
  for (int x = 20; x < 24; ++x) EXPECT_EQ(fromTheEdge.At(x, 15)[3], 0) << x;  // both colours are now white

  // The same without --at, so that the default point gets the same treatment.
  RunOrFail(Batch() + " --flatten white -o " + Quote(out) + " " + Quote(in));
  RgbaImage decoded = DecodeWithPillow(out);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(decoded.At(x, 0)[3], 0) << x;  // both colours are now white
}

// A 24 x 16 GIF of 256 palette entries whose checkerboard background uses entries 2 (red) and 3 (blue),
// which repeat entries 0 and 1, around the logo's red rectangle (entry 4) at 6,4 - 17,11.
Image RepeatedPaletteChecker() {
  Image image;
  image.width = 24;
  image.height = 16;
  // With a palette present a pixel is one byte, an index. Entries 2 and 3 repeat 0 and 1 on
  // purpose: code that looks a colour up and takes the first match would find an entry that no
  // pixel uses.
  image.palette = {{255, 0, 0}, {0, 0, 255}, {255, 0, 0}, {0, 0, 255}, {0xCC, 0x22, 0x22}};
  // Fills entries 5 to 255. Their blue of 201 occurs in none of the first five and their red
  // differs each time, so the two planned pairs are the only repeats.
  for (int i = 5; i < 256; ++i) image.palette.push_back(Rgb{static_cast<std::uint8_t>(i), 0, 201});
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      bool inside = x >= 6 && x <= 17 && y >= 4 && y <= 11;
      // Pixel 0,0 gets 2 + 0 = entry 2 and pixel 1,0 gets 2 + 1 = entry 3. The inner rectangle is
      // the same as Logo's, so ExpectTransparentBackground can check the result.
      image.pixels.push_back(static_cast<std::uint8_t>(inside ? 4 : 2 + (x + y) % 2));
    }
  }
  return image;
}

// A press on the last column of a flat background compares it with the pixel to the left: one colour.
TEST_F(BatchCommandTest, APressOnTheRightmostColumnOfAFlatBackgroundFindsOneColour) {
  std::string in = Logo("flat.bmp");
  std::string out = dir.File("flat.gif");
  // The pixel at 23,5 is compared with 22,5, which has the same colour, so no --flatten is needed.
  RunOrFail(Batch() + " --at 23,5 -o " + Quote(out) + " " + Quote(in));
  RgbaImage decoded = DecodeWithPillow(out);
  EXPECT_EQ(decoded.At(23, 5)[3], 0);
  EXPECT_EQ(decoded.At(0, 0)[3], 0);
  EXPECT_EQ(decoded.At(10, 8)[3], 255);  // the logo
  CommandResult info = vitrello::testing::Run(Batch() + " --info 23,5 " + Quote(in));
  EXPECT_NE(info.output.find("colour 1: empty (the same colour as colour 0)\nbackground: one colour"), std::string::npos)
      << info.output;
}

TEST_F(BatchCommandTest, FlattenReachesEveryPixelOfAColourThatRepeatsInThePalette) {
  std::string in = dir.File("repeated.gif");
  WriteBytes(in, EncodeGif(RepeatedPaletteChecker()));
  std::vector<Rgb> palette = PillowPalette(in);
  // Reads the palette back before the real test. Had the encoder merged equal entries, the runs
  // below would pass without meeting a repeated colour.
  ASSERT_EQ(palette.size(), 256u);
  ASSERT_EQ(palette[2], palette[0]);
  ASSERT_EQ(palette[3], palette[1]);
  for (const char* button : {"white", "neighbour", "grey", "black"}) {
    std::string out = dir.File(std::string(button) + ".gif");
    CommandResult result = BatchErrors("--flatten " + std::string(button) + " -o " + Quote(out) + " " + Quote(in));
    ASSERT_EQ(result.exitCode, 0) << button << ": " << result.output;
    ExpectTransparentBackground(out);
    // Both corners that ExpectTransparentBackground reads are entry 2, as 0 + 0 and 23 + 15 are
    // even. Pixel 1,0 is entry 3, so this line covers the other colour.
    EXPECT_EQ(DecodeWithPillow(out).At(1, 0)[3], 0) << button;  // both colours of the checkerboard
  }
}

TEST_F(BatchCommandTest, AnExistingOutputIsReplacedOnlyWithForce) {
  std::string in = Logo("in.gif");
  std::string out = dir.File("out.gif");
  // Three bytes that are no GIF, so a kept file and a replaced one cannot be confused.
  WriteBytes(out, {'o', 'l', 'd'});
  CommandResult kept = BatchErrors("-o " + Quote(out) + " " + Quote(in));
  EXPECT_EQ(kept.exitCode, 1);
  EXPECT_EQ(kept.output, "vitrello-batch: " + in + ": File already exists: " + out + " (use --force to replace it)\n");
  EXPECT_EQ(ReadBytes(out), (std::vector<std::uint8_t>{'o', 'l', 'd'}));

  ::chmod(out.c_str(), 0640);
  RunOrFail(Batch() + " --force -o " + Quote(out) + " " + Quote(in));
  ExpectTransparentBackground(out);
  struct stat info {};
  ASSERT_EQ(::stat(out.c_str(), &info), 0);
  // The mask drops the file type, which st_mode holds as well.
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // the replaced file's permissions stay

  // -f is --force, alone and in a group of short options.
  for (const char* force : {"-f -o", "-qfo", "-fj1 -o"}) {
    // Put back in each round; otherwise the GIF from the round before would pass the check even if
    // nothing were replaced.
    WriteBytes(out, {'o', 'l', 'd'});
    const CommandResult replaced = BatchErrors(std::string(force) + " " + Quote(out) + " " + Quote(in));
    EXPECT_EQ(replaced.exitCode, 0) << force << "\n" << replaced.output;
    ExpectTransparentBackground(out);
  }
}

TEST_F(BatchCommandTest, AProtectedOutputIsRefusedEvenWithForce) {
  fs::permissions(dir.Path(), fs::perms::all);  // a folder the user may write, as nobody too
  std::string in = Logo("in.bmp");
  std::string out = dir.File("protected.gif");
  WriteBytes(out, {'o', 'l', 'd'});
  ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
  // Root passes permission checks, so the run needs an ordinary user for the mode 0444 to count.
  OrdinaryUser user;
  CommandResult result = vitrello::testing::Run(user.Command(BatchProgram()) + " --force -o " + Quote(out) + " " +
                                                Quote(in) + " 2>&1");
  EXPECT_EQ(result.exitCode, 1);
  // The folder is writable, so renaming a new file over the protected one would succeed. The
  // refusal therefore has to come from looking at the output's own permissions.
  EXPECT_EQ(result.output, "vitrello-batch: " + in + ": Permission denied: " + out + "\n");
  EXPECT_EQ(ReadBytes(out), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  // The input and the protected output, and no temporary file beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

// The disk fills while the GIF is patched: the file size limit lies one byte short of the output's length.
TEST_F(BatchCommandTest, AFullDiskLeavesNoOutputAndNamesTheOutput) {
  std::string in = Logo("in.bmp");
  std::string whole = dir.File("whole.gif");
  RunOrFail(Batch() + " -o " + Quote(whole) + " " + Quote(in));
  // A first run without a limit measures the output, so the test follows the encoder if its output
  // length changes.
  const std::size_t length = ReadBytes(whole).size();
  std::string out = dir.File("out.gif");
  // A write beyond the file size limit raises SIGXFSZ, which would kill the program. The shell
  // ignores it and the ignored state is inherited, so the write fails with an error instead, and
  // the program gets to report it and tidy up.
  CommandResult result = vitrello::testing::Run("trap '' XFSZ; prlimit --fsize=" + std::to_string(length - 1) + " " +
                                                Batch() + " -o " + Quote(out) + " " + Quote(in) + " 2>&1");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output, "vitrello-batch: " + in + ": Disk full: " + out + "\n");
  // in.bmp and whole.gif; neither out.gif nor a temporary file remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

TEST_F(BatchCommandTest, AnInputIsNeverReplacedEvenWithForce) {
  std::string in = Logo("same.gif");
  std::vector<std::uint8_t> before = ReadBytes(in);
  fs::create_symlink(in, dir.File("link.gif"));
  // In the first case the folder and the derived name lead back to the input itself. In the second
  // the output has another name but is a link to it, so comparing the paths as text would not be
  // enough.
  const std::string cases[] = {
      "--force --out-dir " + Quote(dir.Path().string()) + " " + Quote(in),
      "--force -o " + Quote(dir.File("link.gif")) + " " + Quote(in),
  };
  for (const std::string& arguments : cases) {
    CommandResult result = BatchErrors(arguments);
    EXPECT_EQ(result.exitCode, 1) << arguments;
    EXPECT_NE(result.output.find("is an input file, which is never replaced"), std::string::npos) << result.output;
    EXPECT_EQ(ReadBytes(in), before);
  }
  // Two inputs with one output name: the second is refused.
  std::string other = dir.File("sub");
  fs::create_directory(other);
  std::string twin = Logo("sub/same.bmp");
  // same.gif and sub/same.bmp both lead to out/same.gif, since the input's folder plays no part in
  // the output's name.
  CommandResult result = BatchErrors("--out-dir " + Quote(dir.File("out")) + " " + Quote(in) + " " + Quote(twin));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output, "vitrello-batch: " + twin + ": its output " + dir.File("out") + "/same.gif is also the "
                           "output of " + in + "\n");
}

TEST_F(BatchCommandTest, InfoPrintsTheDetailPanel) {
  std::string in = dir.File("info.bmp");
  WriteBytes(dir.File("info.ppm"), EncodePpm(InfoPicture()));
  // Without -bpp=24 ppmtobmp would pick a smaller depth for so few colours and write a palette,
  // and the indices would follow that table instead of the order of first appearance.
  RunOrFail("ppmtobmp -quiet -bpp=24 " + Quote(dir.File("info.ppm")) + " > " + Quote(in));
  const std::string a = "index 0, packed colour 1971210, red 10, green 20, blue 30";
  const std::string b = "index 1, packed colour 3302600, red 200, green 100, blue 50";
  // Colour 0 is the pixel at the point and colour 1 its right neighbour: A and A at 0,0, A and B
  // at 1,0. At 3,1 there is none to the right, so B is shown with the A at 2,1.
  const std::pair<const char*, std::string> cases[] = {
      {"0,0", "colour 0: " + a + "\ncolour 1: empty (the same colour as colour 0)\nbackground: one colour, index 0\n"},
      {"1,0", "colour 0: " + a + "\ncolour 1: " + b + "\nbackground: two colours; use --flatten\n"},
      // The last column: colour 1 is the pixel to the left.
      {"3,1", "colour 0: " + b + "\ncolour 1: " + a + "\nbackground: two colours; use --flatten\n"},
  };
  for (const auto& [point, panel] : cases) {
    CommandResult result = vitrello::testing::Run(Batch() + " --info " + point + " " + Quote(in));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, in + " at " + point + "\n" + panel);
  }
  // Columns run from 0 to 3 in a picture 4 wide, so 4 is the first one outside.
  CommandResult outside = BatchErrors("--info 4,0 " + Quote(in));
  EXPECT_EQ(outside.exitCode, 1);
  EXPECT_EQ(outside.output, "vitrello-batch: " + in + ": pixel 4,0 lies outside the 4 x 2 picture\n");
}

TEST_F(BatchCommandTest, CancelTransparencyClearsTheFlagByteAlone) {
  std::string in = Logo("in.bmp");
  std::string saved = dir.File("saved.gif");
  RunOrFail(Batch() + " -o " + Quote(saved) + " " + Quote(in));
  std::vector<std::uint8_t> before = ReadBytes(saved);
  // The header takes 6 bytes, the screen descriptor 7 and 256 palette entries 768, so the Graphic
  // Control Extension starts at 781. Three bytes open it and its flags follow at 784, where 1 is
  // the transparent flag alone.
  ASSERT_EQ(before.at(784), 1);
  std::string plain = Logo("plain.gif");  // ImageMagick's GIF 89a, without transparency
  std::vector<std::uint8_t> plainBytes = ReadBytes(plain);
  ASSERT_EQ(std::string(plainBytes.begin(), plainBytes.begin() + 6), "GIF89a");

  CommandResult result = BatchErrors("--cancel-transparency " + Quote(saved) + " " + Quote(plain));
  // A file with nothing to cancel is reported but does not count as a failure.
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "vitrello-batch: " + plain + ": has no transparency to cancel; left as it is\n");
  std::vector<std::uint8_t> after = ReadBytes(saved);
  ASSERT_EQ(after.size(), before.size());
  before[784] = 0;
  // Apart from the one byte set to 0 above, the file has to be the same from start to end.
  EXPECT_EQ(after, before);
  EXPECT_EQ(ReadBytes(plain), plainBytes);
  EXPECT_EQ(DecodeWithPillow(saved).transparentIndex, -1);

  // Off already: nothing changes, and a line says so.
  CommandResult again = BatchErrors("--cancel-transparency " + Quote(saved));
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.output, "vitrello-batch: " + saved + ": has no transparency to cancel; left as it is\n");
  EXPECT_EQ(ReadBytes(saved), after);
}

TEST_F(BatchCommandTest, CancelTransparencyRefusesWhatIsNotAGif89aAndWritesNothing) {
  std::string bmp = WriteGifLookalikeBmp(dir.File("lookalike.bmp"));
  const std::vector<std::uint8_t> bytes = ReadBytes(bmp);
  std::string gif87a = dir.File("old.gif");
  RunOrFail("convert-im6.q16 -size 16x20 xc:'#3366cc' -transparent '#3366cc' GIF87:" + Quote(gif87a));
  std::vector<std::uint8_t> gifBytes = ReadBytes(gif87a);
  // The test depends on ImageMagick having obeyed GIF87:, so the signature is checked before the
  // program is tried on it.
  ASSERT_EQ(std::string(gifBytes.begin(), gifBytes.begin() + 6), "GIF87a");

  // One job handles the files in the order given, which lets the two lines be compared as they
  // stand.
  CommandResult result = BatchErrors("-j 1 --cancel-transparency " + Quote(bmp) + " " + Quote(gif87a));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output, "vitrello-batch: " + bmp + ": The image is not a version 89a or it is corrupt.\n"
                           "vitrello-batch: " + gif87a + ": The image is not a version 89a or it is corrupt.\n");
  EXPECT_EQ(ReadBytes(bmp), bytes);
  EXPECT_EQ(ReadBytes(gif87a), gifBytes);
}

// gifsicle -O3 writes the flags 0x05 (disposal "as is" and the transparent flag); a two-entry table puts
// the block at 19, a 256-entry one at 781.
TEST_F(BatchCommandTest, CancelTransparencyClearsOnlyTheTransparentFlagOfAnotherProgramsGif) {
  Image many{16, 16, {}, {}};  // 256 colours
  for (int i = 0; i < 256; ++i) {
    // Red is the number of the pixel, so the 256 pixels have 256 different colours and need a full
    // table.
    many.pixels.insert(many.pixels.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
  }
  WriteBytes(dir.File("many.ppm"), EncodePpm(many));
  // 6 bytes of header and 7 of screen descriptor, then 2 x 3 bytes of table give 19, or 256 x 3
  // give 781.
  const std::pair<std::string, std::size_t> cases[] = {
      {"convert-im6.q16 -size 8x6 xc:'#3366cc' -fill '#cc2222' -draw 'rectangle 2,2 5,3' GIF:-", 19},
      {"convert-im6.q16 " + Quote(dir.File("many.ppm")) + " GIF:-", 781}};
  for (const auto& [make, block] : cases) {
    std::string gif = dir.File("other.gif");
    RunOrFail(make + " | gifsicle -O3 --transparent 0 > " + Quote(gif));
    std::vector<std::uint8_t> before = ReadBytes(gif);
    // Confirms that the block really is at the computed offset with both flags set, before a byte
    // there is used as evidence.
    ASSERT_EQ(std::vector<std::uint8_t>(before.begin() + block, before.begin() + block + 4),
              (std::vector<std::uint8_t>{0x21, 0xF9, 0x04, 0x05}))
        << make;
    CommandResult result = BatchErrors("--cancel-transparency " + Quote(gif));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");
    // 0x05 is 0x04 for the disposal and 0x01 for transparency. Clearing the whole byte, which
    // would do for the program's own GIFs, would lose the disposal here.
    before[block + 3] = 0x04;
    EXPECT_EQ(ReadBytes(gif), before) << make;
    EXPECT_EQ(DecodeWithPillow(gif).transparentIndex, -1);
    std::string info = RunOrFail("gifsicle --info " + Quote(gif) + " 2>&1");
    EXPECT_EQ(info.find("transparent"), std::string::npos) << info;
    EXPECT_NE(info.find("disposal asis"), std::string::npos) << info;
  }
}

TEST_F(BatchCommandTest, ParallelRunsWriteWhatOneJobWrites) {
  // Every format at once, so that each codec runs on several threads together.
  const char* const endings[] = {".jpg", ".tif", ".pcx", ".bmp", ".gif"};
  std::string files;
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) {
    // The outputs take these names, so they differ by number: p0.jpg and p0.tif in one run would
    // compete for p0.gif.
    std::string name = "p" + std::to_string(i);
    std::string path = dir.File(name + endings[i % 5]);
    // The seed makes each picture repeatable and different from the others. Ten files over five
    // endings give every format twice.
    RunOrFail("convert-im6.q16 -seed " + std::to_string(i) + " -size 40x30 plasma:fractal " + Quote(path));
    files += " " + Quote(path);
    names.push_back(name);
  }
  // Neighbouring plasma pixels may differ in colour, which would be refused as a two-colour
  // background; --flatten lets every file through.
  RunOrFail(Batch() + " -j 1 --flatten grey --out-dir " + Quote(dir.File("one")) + files);
  RunOrFail(Batch() + " -j 10 --flatten grey --out-dir " + Quote(dir.File("ten")) + files);
  for (const std::string& name : names) {
    // Whole files are compared, so a different palette order would show even if the pixels looked
    // alike.
    EXPECT_EQ(ReadBytes(dir.File("ten/" + name + ".gif")), ReadBytes(dir.File("one/" + name + ".gif"))) << name;
  }
}

}  // namespace
}  // namespace vitrello::testing
