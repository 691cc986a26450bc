// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing the batch command's options as getopt_long does: long options take their value as the next
// argument or after "=" and may be shortened to any unambiguous beginning; short options may be grouped
// (-qj4) and take their value attached or as the next argument; options and files may come in any order,
// "--" ends the options, and "-" is a file (standard input).
#include "cli/batch_options.h"

#include <charconv>
#include <iterator>
#include <string_view>

#include "cli/color_names.h"
#include "transparency/gif_source.h"
#include "imagefiles/transparent_save.h"

namespace vitrello::batch {

namespace {

// The command's forms, one a line, as the manual's synopsis gives them.
constexpr char kSynopsis[] =
#include "manual/vitrello-batch.synopsis.inc"
    ;

// Keeps both coordinates within 32 bits as well as 64, so adding 1 to one to reach the
// neighbouring pixel cannot overflow.
constexpr std::int64_t kLargestCoordinate = 1'000'000'000;
constexpr int kMostJobs = 4096;

// Marked noreturn so that the parsers below can end in a call to it without returning a value.
// Every mistake in the command line leaves the parser this way, as a UsageError carrying the whole
// message.
[[noreturn]] void Fail(const std::string& text) { throw UsageError(text); }

// Gives nothing instead of throwing, so that each caller words its own message. The first
// character must be a digit because from_chars would otherwise accept "-5". All of the text must
// be used up, which refuses "12px", and a number too long for 64 bits comes back as an error. Zero
// passes; a caller that needs at least 1 checks that itself.
std::optional<std::int64_t> WholeNumber(std::string_view text, std::int64_t largest) {
  std::int64_t value = 0;
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > largest) return std::nullopt;
  return value;
}

// Serves --at and --info, hence the option's name as a parameter. "10,4" splits at the first comma
// into "10" and "4". In "1,2,3" the second part is "2,3", which WholeNumber refuses, and "10, 4"
// fails on its space.
Point ParsePoint(const std::string& option, std::string_view text) {
  std::size_t comma = text.find(',');
  if (comma != std::string_view::npos) {
    auto x = WholeNumber(text.substr(0, comma), kLargestCoordinate);
    auto y = WholeNumber(text.substr(comma + 1), kLargestCoordinate);
    if (x && y) return Point{*x, *y};
  }
  Fail(option + ": \"" + std::string(text) + "\" is not a pixel X,Y (two whole numbers from 0, such as 10,4)");
}

// Matches whole lower-case words only, with the British and American spellings of neighbour and
// grey both accepted. The result is the button number that the conversion hands to the palette
// code.
int ParseFlatten(std::string_view text) {
  if (text == "white") return kWhiteButton;
  if (text == "neighbour" || text == "neighbor") return kNeighbourButton;
  if (text == "grey" || text == "gray") return kGreyButton;
  if (text == "black") return kBlackButton;
  Fail("--flatten: \"" + std::string(text) + "\" is not one of white, grey, black, neighbour");
}

// The value that lets the command choose from each picture, for --fuzz and --transparent.
constexpr std::string_view kAutomatic = "auto";

// A percentage from 0 to 100: digits with an optional fraction, an optional "%" after them.
double ParseFuzz(std::string_view text) {
  // Takes off one "%" at most: "5%%" leaves "5%", which then fails because the number does not
  // reach the end of the text.
  std::string_view number = text.ends_with('%') ? text.substr(0, text.size() - 1) : text;
  // Stands for "not a number". As it lies outside the range, the one range test below refuses
  // unreadable text and values out of range alike.
  double value = -1;
  if (!number.empty() && number.front() >= '0' && number.front() <= '9') {
    // The fixed format stops at an exponent, so "1e1" reads as 1 with text left over and is
    // refused. The digit test before it keeps out a sign, ".5", "inf" and "nan", the last two of
    // which from_chars would read.
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::fixed);
    if (error != std::errc() || end != number.data() + number.size()) value = -1;
  }
  if (!(value >= 0 && value <= kMaxTolerancePercent)) {
    Fail("--fuzz: \"" + std::string(text) +
         "\" is not a tolerance from 0 to 100 (a percentage such as 5 or 2.5) or auto");
  }
  return value;
}

// Never sees "auto" from the command line, since Apply tests for that word first; the message
// still offers it because the user may type it here.
Rgb ParseTransparent(std::string_view text) {
  std::optional<Rgb> color = ParseColor(text);
  if (!color) {
    Fail("--transparent: \"" + std::string(text) +
         "\" is not a colour (a CSS colour name such as white, #rrggbb, or r,g,b or rgb(r,g,b) from 0 to 255) "
         "or auto");
  }
  return *color;
}

// --frames all|first: whether an animation keeps its first frame alone.
bool ParseFrames(std::string_view text) {
  if (text == "all") return false;
  if (text == "first") return true;
  Fail("--frames: \"" + std::string(text) + "\" is not one of all, first");
}

// WholeNumber lets 0 through, so the lower limit is tested here. The upper limit also makes the
// narrowing to int lossless. The message says "-j" even when the option was typed as --jobs.
int ParseJobs(std::string_view text) {
  auto jobs = WholeNumber(text, kMostJobs);
  if (!jobs || *jobs < 1) {
    Fail("-j: \"" + std::string(text) + "\" is not a number of jobs from 1 to " + std::to_string(kMostJobs));
  }
  return static_cast<int>(*jobs);
}

// A new option needs a value here, a row in kOptionNames and a case in Parser::Apply. If it
// concerns conversion alone, it also belongs in the list that CheckCombinations refuses with
// --info and --cancel-transparency. The order is free, as rows are found by value.
enum class Option {
  kAt, kFlatten, kFuzz, kConnected, kTransparent, kOutput, kOutDir, kForce, kJobs, kQuiet, kVerbose, kInfo,
  kCancelTransparency, kHelp, kVersion, kPng, kSmoothEdges, kWebp, kFrames
};

// The groups --help shows the options in, in its order.
enum class Group { kBackground, kOutput, kRunning, kModes };
// HelpText indexes this by the number of the Group, so the headings must keep the order and count
// of that enum.
constexpr const char* kGroupHeadings[] = {"Picking the background:", "Output:", "Running:", "Other modes:"};

// One row drives both the parsing and the --help text, so the two cannot disagree on a name or on
// whether a value is taken.
struct OptionName {
  Option option;
  const char* longName;
  char shortName;  // 0: none
  bool takesValue;
  Group group;
  // Empty when there is nothing to show, never null, because HelpText reads its first character.
  // It does not decide whether a value is taken: --cancel-transparency shows its files here but
  // has takesValue false.
  const char* shown;    // after the name in --help, as the manual's entry names it: its value, its files
  const char* summary;  // --help's line
};

// Within a group, --help lists the rows in this order. A new long name can make a shortened form
// ambiguous that works today: "--fr" now means --frames alone, while "--f" already fits flatten,
// fuzz, force and frames.
constexpr OptionName kOptionNames[] = {
    {Option::kAt, "at", 0, true, Group::kBackground, "X,Y", "the background pixel (default 0,0, the top left)"},
    {Option::kFlatten, "flatten", 0, true, Group::kBackground, "white|grey|black|neighbour",
     "make a two-colour background one colour"},
    {Option::kFuzz, "fuzz", 0, true, Group::kBackground, "PERCENT",
     "also colours within PERCENT (0 to 100), or auto"},
    {Option::kConnected, "connected", 0, false, Group::kBackground, "", "only the background around the pixel"},
    {Option::kTransparent, "transparent", 0, true, Group::kBackground, "COLOUR",
     "the background by colour (white, #rgb), or auto"},
    {Option::kOutput, "output", 'o', true, Group::kOutput, "OUT.gif|OUT.png|OUT.webp",
     "the output of one FILE; \"-\" is standard output"},
    {Option::kOutDir, "out-dir", 0, true, Group::kOutput, "DIR", "the folder for the outputs of many FILEs"},
    {Option::kForce, "force", 'f', false, Group::kOutput, "", "replace outputs that exist already"},
    {Option::kJobs, "jobs", 'j', true, Group::kRunning, "N", "convert N files at once (default: one per core)"},
    {Option::kQuiet, "quiet", 'q', false, Group::kRunning, "", "report failures alone, with no progress line"},
    {Option::kVerbose, "verbose", 'v', false, Group::kRunning, "", "report each file that succeeds as well"},
    {Option::kInfo, "info", 0, true, Group::kModes, "X,Y FILE", "print the detail panel of pixel X,Y of FILE"},
    {Option::kCancelTransparency, "cancel-transparency", 0, false, Group::kModes, "FILE.gif...",
     "switch off the transparency of GIF 89a files"},
    {Option::kHelp, "help", 'h', false, Group::kModes, "", "print this summary"},
    {Option::kVersion, "version", 0, false, Group::kModes, "", "print the program's name and version"},
    {Option::kPng, "png", 0, false, Group::kOutput, "", "write palette PNG files in place of GIF files"},
    {Option::kSmoothEdges, "smooth-edges", 0, false, Group::kOutput, "",
     "write RGBA outputs whose edges blend into any page"},
    {Option::kWebp, "webp", 0, false, Group::kOutput, "", "write lossless WebP files in place of GIF files"},
    {Option::kFrames, "frames", 0, true, Group::kOutput, "all|first",
     "all frames of an animation, or the first alone"},
};

const OptionName& NameOf(Option option) {
  for (const OptionName& name : kOptionNames) {
    if (name.option == option) return name;
  }
  // A logic_error and not a UsageError, because only a value of Option without a row can lead
  // here, which no command line can cause.
  throw std::logic_error("an option without a name");
}

// How messages name an option: by its short name when it has one ("-o"), else by its long one.
std::string Shown(Option option) {
  const OptionName& name = NameOf(option);
  // The braces make a string of two characters, such as "-o". With parentheses, the same arguments
  // would mean a count and a fill character.
  return name.shortName ? std::string{'-', name.shortName} : std::string("--") + name.longName;
}

// The long option that `typed` (without its "--") names: the one of that name, else the only one
// that begins with it.
const OptionName& LongOption(std::string_view typed) {
  // Beginnings are collected until the table ends, since a full match in a later row must still
  // win over them. Only then does their number decide: one is the answer, none is unknown, several
  // are ambiguous.
  std::vector<const OptionName*> candidates;
  for (const OptionName& name : kOptionNames) {
    std::string_view full = name.longName;
    if (full == typed) return name;
    // An empty name comes from an argument such as "--=x". It begins every long name, so without
    // this test the message would list the whole table as possibilities instead of calling the
    // option unknown.
    if (!typed.empty() && full.starts_with(typed)) candidates.push_back(&name);
  }
  if (candidates.size() == 1) return *candidates.front();
  if (candidates.empty()) Fail("unknown option --" + std::string(typed));
  std::string possibilities;
  for (const OptionName* name : candidates) possibilities += std::string(possibilities.empty() ? "" : ", ") + "--" + name->longName;
  Fail("option --" + std::string(typed) + " is ambiguous: " + possibilities);
}

// Short names have no shortened forms, so the first equal character settles it. Rows without a
// short name hold 0 and are passed over.
const OptionName& ShortOption(char typed) {
  for (const OptionName& name : kOptionNames) {
    if (name.shortName != 0 && name.shortName == typed) return name;
  }
  Fail("unknown option -" + std::string(1, typed));
}

// Walks the arguments, handing out option values.
class Arguments {
 public:
  // Keeps the caller's argv without copying it. The views Next returns point into those strings,
  // so argv must outlive this object and the views.
  Arguments(int argc, const char* const argv[]) : argc_(argc), argv_(argv) {}
  bool More() const { return next_ < argc_; }
  // Call only after More has returned true; nothing here checks the end of the array.
  std::string_view Next() { return argv_[next_++]; }
  // The value of `option`: the attached text when there was one, else the next argument.
  std::string Value(Option option, std::optional<std::string_view> attached) {
    // Attached text counts even when it is empty: "--output=" yields an empty value, which Apply
    // refuses, and does not swallow the argument that follows.
    if (attached) return std::string(*attached);
    if (!More()) Fail(Shown(option) + " needs a value");
    // Takes the next argument whatever it looks like, so "-o -" names standard output and "-o -f"
    // names an output called "-f".
    return std::string(Next());
  }

 private:
  int argc_;
  const char* const* argv_;
  int next_ = 1;
};

// Holds the state of one pass over a command line: the choices so far, the options seen and
// whether a mode was chosen. Parse first applies the arguments one by one, then checks how they go
// together, because options may come in any order.
class Parser {
 public:
  BatchOptions Parse(int argc, const char* const argv[]) {
    Arguments arguments(argc, argv);
    bool optionsEnded = false;
    // Stops at the first --help or --version, leaving the rest unread. "--help --bogus" therefore
    // prints the help, while "--bogus --help" fails on the unknown option.
    while (arguments.More() && !Finished()) {
      std::string_view argument = arguments.Next();
      // These tests depend on their order. "-" itself starts with a dash, so it must be recognised
      // as a file before the option branches, and after "--" a name such as "-x.gif" is a file
      // too.
      if (optionsEnded || argument == kStandardStream || !argument.starts_with('-')) {
        options_.files.emplace_back(argument);
      } else if (argument == "--") {
        optionsEnded = true;
      } else if (argument.starts_with("--")) {
        std::string_view name = argument.substr(2);
        std::optional<std::string_view> attached;
        // Splits at the first "=", so "--output=a=b.gif" has the value "a=b.gif". The value is cut
        // out before name is shortened, as both come from the same text.
        if (std::size_t equals = name.find('='); equals != std::string_view::npos) {
          attached = name.substr(equals + 1);
          name = name.substr(0, equals);
        }
        const OptionName& option = LongOption(name);
        if (option.takesValue) {
          Apply(option.option, arguments.Value(option.option, attached));
        } else if (attached && option.option == Option::kCancelTransparency) {
          Apply(option.option, {});
          options_.files.emplace_back(*attached);  // --cancel-transparency=FILE: the first file
        } else if (attached) {
          Fail("--" + std::string(option.longName) + " takes no value");
        } else {
          Apply(option.option, {});
        }
      } else {
        ParseShortGroup(argument, arguments);
      }
    }
    // Skipped for --help and --version, which would otherwise fail for want of a FILE and an
    // output.
    if (!Finished()) CheckCombinations();
    return options_;
  }

 private:
  bool Finished() const { return options_.mode == Mode::kHelp || options_.mode == Mode::kVersion; }

  // "-qv", "-j4", "-o out.gif", "-qo out.gif": flags, then at most one option with its value.
  void ParseShortGroup(std::string_view argument, Arguments& arguments) {
    // Starts after the dash. In "-hx" the loop ends once h has chosen the help, so x is never
    // looked up.
    for (std::size_t i = 1; i < argument.size() && !Finished(); ++i) {
      const OptionName& option = ShortOption(argument[i]);
      if (!option.takesValue) {
        Apply(option.option, {});
        continue;
      }
      // In "-qj4", q is applied at i = 1, then j at i = 2 takes the remaining "4". In "-qo
      // out.gif" nothing remains after o, so attached stays empty and the value is the next
      // argument. An "=" is not removed here: "-o=x" means a file called "=x".
      std::optional<std::string_view> attached;
      if (i + 1 < argument.size()) attached = argument.substr(i + 1);
      Apply(option.option, arguments.Value(option.option, attached));
      // The rest of the group was the value, so it must not be read as more flags.
      return;
    }
  }

  // Unlike most options, where the last one given wins, a mode may be given only once. A different
  // second mode gets the first message, the same one again gets the second.
  void ChooseMode(Mode mode, Option option) {
    if (modeChosen_ && options_.mode != mode) Fail("--info and --cancel-transparency cannot be combined");
    if (modeChosen_) Fail(Shown(option) + " is given twice");
    options_.mode = mode;
    modeChosen_ = true;
  }

  void Apply(Option option, const std::string& value) {
    // Recorded even when the value equals the default: "--at 0,0" changes nothing in options_, yet
    // CheckCombinations must still refuse it beside --transparent.
    given_.push_back(option);
    switch (option) {
      case Option::kAt: options_.at = ParsePoint("--at", value); break;
      case Option::kFlatten: options_.flatten = ParseFlatten(value); break;
      case Option::kFuzz:
        // The word is tested before ParseFuzz, which would refuse it. Both fields are set each
        // time, so the last --fuzz wins completely: "--fuzz 5 --fuzz auto" leaves a tolerance of 0
        // and the automatic choice on.
        options_.automaticFuzz = value == kAutomatic;
        options_.similar.tolerancePercent = options_.automaticFuzz ? 0 : ParseFuzz(value);
        break;
      case Option::kConnected: options_.similar.connected = true; break;
      case Option::kTransparent:
        options_.borderBackground = value == kAutomatic;
        // Clears a colour given earlier when "auto" follows, so that borderBackground and
        // transparent are never both set.
        options_.transparent = options_.borderBackground ? std::nullopt : std::optional(ParseTransparent(value));
        break;
      case Option::kOutput:
        options_.output = value;
        // An empty name must not get through, because CheckCombinations takes an empty output to
        // mean that -o was not given; outDir follows the same rule.
        if (value.empty()) Fail("-o needs a file name");
        break;
      case Option::kOutDir:
        options_.outDir = value;
        if (value.empty()) Fail("--out-dir needs a folder name");
        break;
      case Option::kForce: options_.force = true; break;
      case Option::kJobs: options_.jobs = ParseJobs(value); break;
      case Option::kQuiet: options_.verbosity = Verbosity::kQuiet; break;
      case Option::kVerbose: options_.verbosity = Verbosity::kVerbose; break;
      case Option::kInfo:
        ChooseMode(Mode::kInfo, option);
        // Uses the same field as --at, which is why the two are refused together.
        options_.at = ParsePoint("--info", value);
        break;
      case Option::kCancelTransparency: ChooseMode(Mode::kCancelTransparency, option); break;
      case Option::kHelp: options_.mode = Mode::kHelp; break;
      case Option::kVersion: options_.mode = Mode::kVersion; break;
      case Option::kPng: options_.png = true; break;
      case Option::kSmoothEdges: options_.smoothEdges = true; break;
      case Option::kWebp: options_.webp = true; break;
      case Option::kFrames: options_.firstFrameOnly = ParseFrames(value); break;
    }
  }

  bool WasGiven(Option option) const {
    for (Option given : given_) {
      if (given == option) return true;
    }
    return false;
  }

  // The first rule broken is the one reported, so the order decides which message the user sees.
  // Rules for all modes come first; --info and --cancel-transparency then return before the rules
  // on conversion outputs, which they could not meet.
  void CheckCombinations() const {
    const BatchOptions& options = options_;
    if (WasGiven(Option::kQuiet) && WasGiven(Option::kVerbose)) Fail("-q and -v cannot be combined");
    std::size_t standardInputs = 0;
    for (const std::string& file : options.files) standardInputs += file == kStandardStream ? 1 : 0;
    if (standardInputs > 1) Fail("standard input (-) can be read only once");
    if (options.mode == Mode::kInfo || options.mode == Mode::kCancelTransparency) {
      const char* mode = options.mode == Mode::kInfo ? "--info" : "--cancel-transparency";
      // -q and -v are left out because both modes accept them. -j is tested separately below,
      // since only --info refuses it.
      for (Option other : {Option::kAt, Option::kFlatten, Option::kOutput, Option::kOutDir, Option::kForce,
                           Option::kFuzz, Option::kConnected, Option::kTransparent, Option::kPng,
                           Option::kSmoothEdges, Option::kWebp, Option::kFrames}) {
        if (WasGiven(other)) Fail(std::string(mode) + " cannot be combined with " + Shown(other));
      }
      if (options.mode == Mode::kInfo && WasGiven(Option::kJobs)) Fail("--info cannot be combined with -j");
      if (options.files.empty()) Fail(std::string(mode) + " needs a FILE");
      if (options.mode == Mode::kInfo && options.files.size() > 1) Fail("--info takes one FILE");
      if (options.mode == Mode::kCancelTransparency && standardInputs > 0) {
        Fail("--cancel-transparency changes files in place; standard input (-) is none");
      }
      return;
    }
    // Covers a named colour and "auto". Flattening goes with the pixel because the conversion
    // looks for a two-colour background only when it presses on one.
    if (options.transparent || options.borderBackground) {
      for (Option other : {Option::kAt, Option::kFlatten}) {
        if (WasGiven(other)) {
          Fail("--transparent picks the background by its colour; it cannot be combined with " + Shown(other));
        }
      }
    }
    if (options.png && options.webp) Fail("--png and --webp cannot be combined");
    if (options.files.empty()) Fail("no FILE to convert");
    if (!options.output.empty() && !options.outDir.empty()) Fail("-o and --out-dir cannot be combined");
    // Past this test exactly one of output and outDir is set, which the checks below rely on.
    if (options.output.empty() && options.outDir.empty()) {
      Fail("name the output: -o OUT.gif, -o OUT.png, -o OUT.webp or --out-dir DIR");
    }
    if (!options.output.empty() && options.files.size() > 1) {
      Fail("-o names the output of one FILE; use --out-dir DIR for " + std::to_string(options.files.size()));
    }
    CheckOutputName(options);
    if (!options.outDir.empty() && standardInputs > 0) {
      Fail("--out-dir names each output after its input; standard input (-) needs -o OUT.gif");
    }
  }

  // -o names a GIF, a PNG or a WebP; a PNG when --png asks for one, a WebP when --webp does, either when
  // --smooth-edges does.
  void CheckOutputName(const BatchOptions& options) const {
    const std::string& output = options.output;
    // The name is empty when --out-dir is used, and standard output has no ending to judge.
    if (output.empty() || output == kStandardStream) return;
    const std::string named = "-o: \"" + output + "\" does not end in ";
    if (options.png && !IsPngPath(output)) Fail("--png writes PNG; " + named + ".png");
    if (options.webp && !IsWebpPath(output)) Fail("--webp writes WebP; " + named + ".webp");
    // GIF is refused here because its pixels are either opaque or fully transparent, so it cannot
    // hold blended edges.
    if (options.smoothEdges && !IsPngPath(output) && !IsWebpPath(output)) {
      Fail("--smooth-edges writes PNG or WebP; " + named + ".png or .webp");
    }
    if (!IsGifPath(output) && !IsPngPath(output) && !IsWebpPath(output)) Fail(named + ".gif, .png or .webp");
  }

  BatchOptions options_;
  std::vector<Option> given_;
  // Set by --info and --cancel-transparency alone; --help and --version write the mode directly
  // and end the parsing.
  bool modeChosen_ = false;
};

}  // namespace

// A new Parser for each call, so nothing carries over from one command line to another.
BatchOptions ParseArguments(int argc, const char* const argv[]) { return Parser().Parse(argc, argv); }

std::string HelpText() {
  // A tag must be shorter than this to share its line, which leaves at least one space before the
  // summary. "  -q, --quiet" has 13 characters and gets 15 spaces; the tag of --flatten is longer
  // than the column, so its summary starts on the next line.
  constexpr std::size_t kSummaryColumn = 28;
  std::string text;
  std::string_view forms = kSynopsis;
  // Both leads are seven characters wide, so the command forms line up under each other.
  for (const char* lead = "Usage: "; !forms.empty(); lead = "   or: ") {
    const std::size_t end = forms.find('\n');
    text += lead + std::string(forms.substr(0, end)) + "\n";
    // Without a final newline, end is npos: substr has then taken all that was left, and the whole
    // view is removed so that the loop ends.
    forms.remove_prefix(end == std::string_view::npos ? forms.size() : end + 1);
  }
  text += "Makes the background of images transparent, as Vitrello does: opens each FILE\n"
          "(GIF, BMP, JPEG, TIFF, PCX, PNG or WebP) and saves a GIF 89a, a PNG or a WebP\n"
          "in which its background is transparent.\n";
  // Goes through the whole table once per group, so rows of one group need not stand together:
  // --png comes last in the table's order but is still printed under "Output:".
  for (std::size_t group = 0; group < std::size(kGroupHeadings); ++group) {
    text += std::string("\n") + kGroupHeadings[group] + "\n";
    for (const OptionName& name : kOptionNames) {
      if (static_cast<std::size_t>(name.group) != group) continue;
      // Six spaces, the width of "  -q, ", so that long names align whether or not a short one
      // precedes them.
      std::string tag = name.shortName ? std::string("  -") + name.shortName + ", " : std::string("      ");
      tag += std::string("--") + name.longName + (*name.shown ? std::string(" ") + name.shown : "");
      // A tag too long for its column gets a line of its own.
      tag += tag.size() < kSummaryColumn ? std::string(kSummaryColumn - tag.size(), ' ')
                                          : "\n" + std::string(kSummaryColumn, ' ');
      text += tag + name.summary + "\n";
    }
  }
  text += "\nA FILE named \"-\" is standard input. A long option may be shortened to any\n"
          "beginning that names it alone. Exit status: 0 every file succeeded, 1 one or\n"
          "more failed, 2 the command line is wrong.\n"
          "\n"
          "The manual has the details: man vitrello-batch\n";
  return text;
}

}  // namespace vitrello::batch
