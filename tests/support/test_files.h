// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers: a temporary folder, whole-file reads and writes, running independent tools.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "picture/image.h"

namespace vitrello::testing {

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // path / name, as a string.
  std::string File(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output (add 2>&1 to the command line for standard error too)
};

// Runs a shell command line; its standard output is captured.
CommandResult Run(const std::string& commandLine);
// The same, with the peak resident memory of the process that ran it (of the largest of those it ran), as
// GNU time measures it.
struct MeasuredResult : CommandResult {
  long peakKib = 0;
};
MeasuredResult RunMeasured(const std::string& commandLine);
// Runs it and fails the current test (with the command's output) unless it exits 0.
std::string RunOrFail(const std::string& commandLine);

// Quotes a path for the shell.
std::string Quote(const std::string& text);

// The independent tools the interop tests use.
inline const char* kImageMagick = "convert-im6.q16";
inline const char* kIdentify = "identify-im6.q16";
inline const char* kPython = "/usr/bin/python3";  // Debian's, which has Pillow

// Decodes a binary PPM (P6) or PGM (P5) of 8-bit samples, as `convert-im6.q16 FILE ppm:-` prints, into a
// true-colour image; 16-bit samples are rounded to 8 bits.
Image DecodePnm(const std::vector<std::uint8_t>& bytes);
// The same image as a binary PPM.
std::vector<std::uint8_t> EncodePpm(const Image& image);

// An image of the same size with every pixel as red, green, blue (a paletted image expanded).
Image ToTrueColor(const Image& image);

// Decodes FILE with ImageMagick into true colour (the first frame), as its "-depth 8" gives it: levels of
// more than 8 bits cut to 8.
Image DecodeWithImageMagick(const std::string& path);
// The same with ImageMagick's `options` applied first, read at 16 bits and each level rounded to 8.
Image DecodeWithImageMagickRounded(const std::string& path, const std::string& options = "");

// The number of the run-time error that call raises (its text into *text when given), 0 for none.
int ErrorNumberOf(const std::function<void()>& call, std::string* text = nullptr);

// The run-time error that call raises, as its number and text; 0 and "" for none.
struct Failure {
  int number = 0;
  std::string text;
};
Failure FailureOf(const std::function<void()>& call);

// The palette Pillow reads from a file; empty when Pillow gives no paletted image or cannot read the file.
std::vector<Rgb> PillowPalette(const std::string& path);

// A command line with {in} and {out} replaced by the two paths.
std::string Substitute(std::string command, const std::string& in, const std::string& out);

// An image as Pillow decodes it to red, green, blue and alpha, with the GIF's transparent index.
struct RgbaImage {
  int width = 0;
  int height = 0;
  int transparentIndex = -1;  // -1: none
  std::vector<std::array<int, 4>> pixels;
  const std::array<int, 4>& At(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * width + x); }
};
RgbaImage DecodeWithPillow(const std::string& path);
// A WebP file as libwebp's dwebp decodes it to red, green, blue and alpha (of an animation: refused).
RgbaImage DecodeWithDwebp(const std::string& path);

// Every frame of an animation as Pillow composes it, in RGBA, with each frame's duration (milliseconds)
// and disposal method (-1 where Pillow gives none), and the file's loop count (-1 without a loop extension).
struct PillowFrame {
  RgbaImage image;
  int duration = 0;
  int disposal = -1;
};
struct PillowAnimation {
  int loop = -1;
  std::vector<PillowFrame> frames;
};
PillowAnimation DecodeFramesWithPillow(const std::string& path);

// The path of a file of the source tree, given relative to its top: under the folder that the environment
// variable below names when it is set (a test run again as another user reads copies, restricted_run.h).
std::string SourceFile(const std::string& relative);
inline const char* kSourceCopyVariable = "VITRELLO_TEST_SOURCE_COPY";

// Renders a page with headless Chromium into a PNG screenshot of the given size.
void RenderPageWithChromium(const std::string& pagePath, const std::string& pngPath, int width, int height);
// Screenshots of a page while it runs, as an animation shows at these times after the page starts to
// load: pngPattern with %d for the time's place in the list.
void RenderPageWithChromiumAt(const std::string& pagePath, const std::string& pngPattern, int width, int height,
                              const std::vector<double>& seconds);

}  // namespace vitrello::testing
