// SPDX-License-Identifier: GPL-3.0-or-later
// The batch command's command line: its options, their checks, and the usage text.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/batch_job.h"
#include "cli/batch_runner.h"
#include "transparency/similar_colors.h"

namespace vitrello::batch {

enum class Mode { kConvert, kInfo, kCancelTransparency, kHelp, kVersion };

// A FILE of this name is standard input; an output of this name (-o -) is standard output.
inline constexpr char kStandardStream[] = "-";

struct BatchOptions {
  Mode mode = Mode::kConvert;
  Point at;                       // --at, or --info's point
  std::optional<int> flatten;     // --flatten, as a background button index
  SimilarColors similar;          // --fuzz PERCENT and --connected
  bool automaticFuzz = false;     // --fuzz auto: the tolerance, and without --connected the connected
                                  // choice, found from each picture
  std::optional<Rgb> transparent; // --transparent COLOUR: the background by its colour, not at a pixel
  bool borderBackground = false;  // --transparent auto: the colour that covers most of the border
  bool png = false;               // --png: PNG outputs (named .png under --out-dir, PNG on standard output)
  bool smoothEdges = false;       // --smooth-edges: RGBA PNG or WebP outputs whose edges blend into any page
  bool webp = false;              // --webp: lossless WebP outputs, as --png names PNG outputs
  bool firstFrameOnly = false;    // --frames first: an animation's first frame alone
  std::string output;             // -o: one input's output
  std::string outDir;             // --out-dir: many inputs' folder
  bool force = false;             // --force: replace existing outputs
  int jobs = 0;                   // -j; 0: one per core
  Verbosity verbosity = Verbosity::kNormal;  // -q, -v
  std::vector<std::string> files;

  // Whether the outputs are PNG files (--png, or --smooth-edges without --webp), WebP files (--webp),
  // else GIF files.
  bool WritesPng() const { return png || (smoothEdges && !webp); }
  bool WritesWebp() const { return webp; }
};

// A command line the command cannot run; its text says why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The options of argv[1..argc-1]. Long options may be shortened to any unambiguous beginning, as
// getopt_long allows. Throws UsageError.
BatchOptions ParseArguments(int argc, const char* const argv[]);

// What --help prints: the synopsis of the manual page, one line for each option, and where the manual
// page is.
std::string HelpText();

}  // namespace vitrello::batch
