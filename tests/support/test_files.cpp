// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/test_files.h"

#include "base/runtime_error.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace vitrello::testing {

// Gives tests throwaway folders, whole-file reads and writes, and a way to run outside programs,
// and turns what independent decoders print into images. Commands go through Run, which captures
// standard output as raw bytes; the image decoders then check the exit code before they parse, and
// throw when output is short. Paths pass through Quote on their way into a command line. Helpers
// that need scratch files make a TempDir, whose lifetime must span the command that uses it.
TempDir::TempDir() {
  std::random_device random;
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate =
        base / ("vitrello-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    // create_directory returns false for a folder that already exists, so a name is taken only
    // when this call made it, and two tests never share a folder.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken write permission from the folder, and an ordinary user could then not
  // delete what is in it. The error_code overloads report failures without throwing, which a
  // destructor must not do.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string& name) const { return (path_ / name).string(); }

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Nothing can be escaped inside single quotes, so a quote in the text closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. Empty text still yields one empty
// argument.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

// exitCode stays -1 when the pipe cannot be opened, and is -1 too when the shell ends by a signal.
// Output is read to its end before pclose, since closing early would cut off a command that is
// still writing. Appending by length keeps zero bytes, which binary pictures contain.
CommandResult Run(const std::string& commandLine) {
  CommandResult result;
  FILE* pipe = ::popen(commandLine.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
  int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

MeasuredResult RunMeasured(const std::string& commandLine) {
  // GNU time measures a process it starts itself: a process forked from this one would count this one's
  // pages as its own.
  TempDir dir;
  const std::string report = dir.File("peak");
  // The inner shell makes time cover the whole line, pipes and redirections included. Writing the
  // figure to a file keeps it out of the command's own output.
  CommandResult run = Run("/usr/bin/time -f %M -o " + Quote(report) + " /bin/sh -c " + Quote(commandLine));
  MeasuredResult result;
  result.exitCode = run.exitCode;
  result.output = std::move(run.output);
  std::ifstream in(report);
  for (std::string line; std::getline(in, line);) {
    // When the command fails, GNU time puts a message line before the figure; only a line that
    // starts with a digit is taken. Without one, peakKib stays 0.
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) result.peakKib = std::stol(line);
  }
  return result;
}

std::string RunOrFail(const std::string& commandLine) {
  CommandResult result = Run(commandLine);
  // EXPECT records the failure without leaving the function, so the caller carries on with
  // whatever output there was.
  EXPECT_EQ(result.exitCode, 0) << commandLine << "\n" << result.output;
  return result.output;
}

namespace {

// Next whitespace-separated header number of a PNM file, skipping comments.
int PnmNumber(const std::vector<std::uint8_t>& bytes, std::size_t& at) {
  // Whitespace and comments may alternate in any number before the digits.
  while (at < bytes.size()) {
    if (bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
    } else if (std::isspace(bytes[at])) {
      ++at;
    } else {
      break;
    }
  }
  int value = 0;
  bool any = false;
  // Stops on the first byte after the digits without consuming it. For "P6\n16 20\n255\n" three
  // calls give 16, 20 and 255 and leave `at` on the last newline, which DecodePnm steps over
  // itself.
  while (at < bytes.size() && std::isdigit(bytes[at])) {
    value = value * 10 + (bytes[at++] - '0');
    any = true;
  }
  if (!any) throw std::runtime_error("bad PNM header");
  return value;
}

}  // namespace

Image DecodePnm(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '6' && bytes[1] != '5')) {
    throw std::runtime_error("not a binary PPM or PGM");
  }
  bool grey = bytes[1] == '5';
  std::size_t at = 2;
  Image image;
  image.width = PnmNumber(bytes, at);
  image.height = PnmNumber(bytes, at);
  int maxValue = PnmNumber(bytes, at);
  if (maxValue != 255 && maxValue != 65535) throw std::runtime_error("PNM is neither 8-bit nor 16-bit");
  ++at;  // the single whitespace after the header
  std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  std::size_t channels = grey ? 1 : 3;
  std::size_t sampleBytes = maxValue == 255 ? 1 : 2;
  // `level` reads without checks, so this test must come before any sample is fetched.
  if (bytes.size() < at + count * channels * sampleBytes) throw std::runtime_error("PNM too short");
  auto level = [&](std::size_t sample) {
    const std::uint8_t* from = &bytes[at + sample * sampleBytes];
    // 16-bit samples have the high byte first. Since 65535 is 255 * 257, dividing by 257 maps the
    // full range, and the added 128 rounds to nearest: 0x12FF is 4863, and 4991 / 257 gives 19,
    // where the high byte alone would give 18.
    return sampleBytes == 1 ? *from : static_cast<std::uint8_t>(((from[0] << 8 | from[1]) + 128) / 257);
  };
  image.pixels.resize(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    // A grey sample is repeated in all three channels.
    for (std::size_t c = 0; c < 3; ++c) image.pixels[3 * i + c] = level(i * channels + (grey ? 0 : c));
  }
  return image;
}

std::vector<std::uint8_t> EncodePpm(const Image& image) {
  // Expanding first guarantees three bytes a pixel, as P6 requires.
  Image rgb = ToTrueColor(image);
  std::string header = "P6\n" + std::to_string(rgb.width) + " " + std::to_string(rgb.height) + "\n255\n";
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), rgb.pixels.begin(), rgb.pixels.end());
  return bytes;
}

Image ToTrueColor(const Image& image) {
  if (!image.IsPaletted()) return image;
  Image rgb;
  rgb.width = image.width;
  rgb.height = image.height;
  rgb.pixels.reserve(image.pixels.size() * 3);
  for (std::uint8_t index : image.pixels) {
    // at() throws for an index beyond the palette, so a bad picture fails here.
    Rgb color = image.palette.at(index);
    rgb.pixels.push_back(color.red);
    rgb.pixels.push_back(color.green);
    rgb.pixels.push_back(color.blue);
  }
  return rgb;
}

Image DecodeWithImageMagick(const std::string& path) {
  // The [0] selects the first frame and is quoted with the path, so the shell does not take it for
  // a pattern.
  CommandResult result = Run(std::string(kImageMagick) + " " + Quote(path + "[0]") + " -depth 8 ppm:-");
  if (result.exitCode != 0) throw std::runtime_error("ImageMagick failed on " + path + ": " + result.output);
  return DecodePnm(std::vector<std::uint8_t>(result.output.begin(), result.output.end()));
}

Image DecodeWithImageMagickRounded(const std::string& path, const std::string& options) {
  // At depth 16 the rounding to 8 bits is left to DecodePnm. `options` goes in unquoted so that it
  // can hold several arguments, and follows the file so that it acts on the picture read.
  CommandResult result = Run(std::string(kImageMagick) + " " + Quote(path + "[0]") + " " + options + " -depth 16 ppm:-");
  if (result.exitCode != 0) throw std::runtime_error("ImageMagick failed on " + path + ": " + result.output);
  return DecodePnm(std::vector<std::uint8_t>(result.output.begin(), result.output.end()));
}

std::string SourceFile(const std::string& relative) {
  const char* copies = std::getenv(kSourceCopyVariable);
  return std::string(copies ? copies : VITRELLO_SOURCE_DIR) + "/" + relative;
}

RgbaImage DecodeWithPillow(const std::string& path) {
  std::string script = SourceFile("tests/support/decode_rgba.py");
  CommandResult result = Run(std::string(kPython) + " " + Quote(script) + " " + Quote(path));
  if (result.exitCode != 0) throw std::runtime_error("Pillow cannot decode " + path);
  std::istringstream in(result.output);
  RgbaImage image;
  in >> image.width >> image.height >> image.transparentIndex;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  // Once a read fails, later ones do nothing, so the single check after the loop catches output
  // that stops anywhere.
  for (auto& pixel : image.pixels) in >> pixel[0] >> pixel[1] >> pixel[2] >> pixel[3];
  if (!in) throw std::runtime_error("short Pillow output for " + path);
  return image;
}

RgbaImage DecodeWithDwebp(const std::string& path) {
  CommandResult result = Run("dwebp -quiet -pam " + Quote(path) + " -o -");
  if (result.exitCode != 0) throw std::runtime_error("dwebp cannot decode " + path);
  // The PAM header's fields, one a line up to ENDHDR, then 8-bit RGBA tuples.
  std::istringstream in(result.output);
  RgbaImage image;
  // Values of other fields are simply read as the next word and match nothing.
  for (std::string field; in >> field && field != "ENDHDR";) {
    if (field == "WIDTH") in >> image.width;
    if (field == "HEIGHT") in >> image.height;
  }
  // Drops the newline after ENDHDR; left in, it would become the first sample and shift all the
  // rest by one.
  in.get();
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (auto& pixel : image.pixels) {
    // get() is needed because >> would skip samples whose values happen to be whitespace, such as
    // 10 or 32.
    for (int& sample : pixel) sample = in.get();
  }
  if (!in) throw std::runtime_error("short dwebp output for " + path);
  return image;
}

PillowAnimation DecodeFramesWithPillow(const std::string& path) {
  std::string script = SourceFile("tests/support/decode_frames.py");
  CommandResult result = Run(std::string(kPython) + " " + Quote(script) + " " + Quote(path));
  if (result.exitCode != 0) throw std::runtime_error("Pillow cannot decode the frames of " + path);
  std::istringstream in(result.output);
  PillowAnimation animation;
  std::size_t count = 0;
  in >> count >> animation.loop;
  // The count comes first, so the frames can be sized before each is filled from its own five
  // numbers and pixels.
  animation.frames.resize(count);
  for (PillowFrame& frame : animation.frames) {
    RgbaImage& image = frame.image;
    in >> image.width >> image.height >> frame.duration >> frame.disposal >> image.transparentIndex;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (auto& pixel : image.pixels) in >> pixel[0] >> pixel[1] >> pixel[2] >> pixel[3];
  }
  if (!in) throw std::runtime_error("short Pillow output for the frames of " + path);
  return animation;
}

void RenderPageWithChromiumAt(const std::string& pagePath, const std::string& pngPattern, int width, int height,
                              const std::vector<double>& seconds) {
  std::string command = std::string(kPython) + " " + Quote(SourceFile("tests/support/chromium_at_times.py")) + " " +
                        Quote("file://" + pagePath) + " " + Quote(pngPattern) + " " + std::to_string(width) + " " +
                        std::to_string(height);
  for (double at : seconds) command += " " + std::to_string(at);
  // A script that fails also fails the test, unlike in RenderPageWithChromium, which ignores the
  // exit code.
  RunOrFail(command);
}

void RenderPageWithChromium(const std::string& pagePath, const std::string& pngPath, int width, int height) {
  // A profile of its own keeps cached state, and the lock of another running Chromium, away from
  // this run.
  TempDir profile;
  std::string command = "chromium --headless --disable-gpu --disable-quic --no-first-run "
                        "--disable-background-networking --disable-component-update --disable-sync "
                        "--hide-scrollbars --force-device-scale-factor=1 --user-data-dir=" +
                        Quote(profile.Path().string()) + " --window-size=" + std::to_string(width) + "," +
                        std::to_string(height) + " --screenshot=" + Quote(pngPath) +
                        // The pages are the tests' own. The sandbox cannot start as root, nor for another
                        // user where there are no user namespaces (in a chroot).
                        " --no-sandbox " + Quote("file://" + pagePath) + " >/dev/null 2>&1";
  Run(command);
}

Failure FailureOf(const std::function<void()>& call) {
  Failure failure;
  failure.number = ErrorNumberOf(call, &failure.text);
  return failure;
}

// Only RuntimeError is caught; other exceptions go on to the caller. *text is left as it was when
// nothing is raised, which is why FailureOf can rely on Failure's defaults.
int ErrorNumberOf(const std::function<void()>& call, std::string* text) {
  try {
    call();
  } catch (const RuntimeError& error) {
    if (text) *text = error.Text();
    return error.Number();
  }
  return 0;
}

// Errors are discarded and the exit code is not looked at: a failed run prints no numbers, and the
// loop below then yields an empty palette.
std::vector<Rgb> PillowPalette(const std::string& path) {
  std::string output =
      Run(std::string(kPython) +
          " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); p = im.getpalette() if "
          "im.mode == \"P\" else []; print(*(p or []))' " +
          Quote(path) + " 2>/dev/null")
          .output;
  std::istringstream in(output);
  std::vector<Rgb> palette;
  int r, g, b;
  while (in >> r >> g >> b) palette.push_back(Rgb{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
  return palette;
}

// Each search starts again from the beginning, so `in` must not contain {in}, nor `out` contain
// {out}, or the loop would not end. The paths go in as they are; quoting is up to the caller.
std::string Substitute(std::string command, const std::string& in, const std::string& out) {
  for (std::size_t at; (at = command.find("{in}")) != std::string::npos;) command.replace(at, 4, in);
  for (std::size_t at; (at = command.find("{out}")) != std::string::npos;) command.replace(at, 5, out);
  return command;
}

}  // namespace vitrello::testing
