// Parsing the batch command's options: long options take their value as the next argument or after
// "=", options and files may come in any order, and "--" ends the options.
#include "cli/batch_options.h"

#include <charconv>
#include <string_view>

#include "imagefiles/gif_source.h"

namespace vitrello::batch {

const char* const kUsageText = R"(NAME
    vitrello-batch - make the background of images transparent, as Vitrello does

SYNOPSIS
    vitrello-batch [--at X,Y] [--flatten COLOUR] [--force] -o OUT.gif FILE
    vitrello-batch [--at X,Y] [--flatten COLOUR] [--force] [-j N] --out-dir DIR FILE...
    vitrello-batch --info X,Y FILE
    vitrello-batch [-j N] --cancel-transparency FILE.gif...
    vitrello-batch --help

DESCRIPTION
    Opens each FILE (GIF, BMP, JPEG, TIFF or PCX) as Vitrello's File > Open Image
    does, bringing it to a palette of 256 colours; picks the background at one
    pixel as a press on the picture does; and saves a GIF 89a file whose Graphic
    Control Extension makes that colour transparent. For the same image and the
    same choices the file is byte for byte the one the window saves.

    The background is colour 0, the colour of pixel X,Y, compared with colour 1,
    the colour of the pixel to its right, X+1,Y. When they are equal, the lowest
    palette index of that colour becomes transparent. When they differ, and
    always on the rightmost column, where colour 1 lies outside the picture, the
    background has two colours: the file is skipped unless --flatten makes them
    one colour, as the window's background buttons do, and the pixel is then
    picked again.

OPTIONS
    --at X,Y
        The background pixel, counted from 0,0 at the top-left corner.
        Default: 0,0.

    --flatten white|grey|black|neighbour
        For a two-colour background: white, light grey (192,192,192) or black
        give the palette entries of colour 0 and colour 1 that colour;
        neighbour gives colour 0's entries the colour of colour 1. Where the
        palette holds a colour at several indices, every entry of it changes.
        Pixels keep their palette indices; only the palette changes. A
        one-colour background is left as it is.

    -o OUT.gif
        The output of a single FILE; the name must end in ".gif".

    --out-dir DIR
        The folder for the outputs of any number of FILEs, each named after
        its input with the extension replaced by ".gif". DIR is created when
        it does not exist.

    --force
        Replace outputs that exist already. Without it, an existing output is
        reported and left as it is. An input file, and a file the user may
        not write, is never replaced.

    -j N
        Convert N files at once. Default: the number of processor cores.
        However many run at once, the jobs hold together no more memory than
        the machine had available when the command started: each job first
        waits until what its file's picture may take (three times the picture
        in RGBA, as its header tells) is free beside what the others hold.

    --info X,Y FILE
        Print what the window's detail panel shows after a press on pixel X,Y
        of FILE: palette index, packed colour (red + 256 x green + 65536 x
        blue), red, green and blue of colour 0 and of colour 1; and whether
        the background is one colour. Writes no file.

    --cancel-transparency FILE.gif...
        Switch the transparency of GIF 89a files off, as Options > Cancel
        Transparency does, without asking: the transparent colour flag of
        the first image's Graphic Control Extension is cleared and nothing
        else changes (in a file Vitrello saved, byte 784 becomes 0). A file
        that is not a GIF 89a is reported as "The image is not a version
        89a or it is corrupt." and fails; a file without transparency stays
        as it is and is reported as such in a line of its own.

    -h, --help
        Print this text.

OUTPUT
    Each file that fails is reported in one line on standard error,
    "vitrello-batch: FILE: REASON", and the other files go on; so is a file
    left as it was by --cancel-transparency, which does not fail. A FILE
    whose name holds a control character (a line break) is shown in double
    quotes, with C escapes. Outputs are
    written whole or not at all: a failed file leaves its output as it was.
    While standard error is a terminal, a progress line there counts the
    files done.

ENVIRONMENT
    VITRELLO_BATCH_MEMORY
        The memory, in MiB, that the jobs may hold together, in place of what
        the machine has available.

EXIT STATUS
    0   every file succeeded
    1   one or more files failed
    2   the command line is wrong

EXAMPLES
    vitrello-batch -o logo-web.gif logo.bmp
    vitrello-batch --at 5,5 --flatten white --out-dir web *.jpg
    vitrello-batch --info 10,4 scan.tif
    vitrello-batch --cancel-transparency web/*.gif
)";

namespace {

constexpr std::int64_t kLargestCoordinate = 1'000'000'000;
constexpr int kMostJobs = 4096;

[[noreturn]] void Fail(const std::string& text) { throw UsageError(text); }

std::optional<std::int64_t> WholeNumber(std::string_view text, std::int64_t largest) {
  std::int64_t value = 0;
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > largest) return std::nullopt;
  return value;
}

Point ParsePoint(const std::string& option, std::string_view text) {
  std::size_t comma = text.find(',');
  if (comma != std::string_view::npos) {
    auto x = WholeNumber(text.substr(0, comma), kLargestCoordinate);
    auto y = WholeNumber(text.substr(comma + 1), kLargestCoordinate);
    if (x && y) return Point{*x, *y};
  }
  Fail(option + ": \"" + std::string(text) + "\" is not a pixel X,Y (two whole numbers from 0, such as 10,4)");
}

int ParseFlatten(std::string_view text) {
  if (text == "white") return kWhiteButton;
  if (text == "neighbour" || text == "neighbor") return kNeighbourButton;
  if (text == "grey" || text == "gray") return kGreyButton;
  if (text == "black") return kBlackButton;
  Fail("--flatten: \"" + std::string(text) + "\" is not one of white, grey, black, neighbour");
}

int ParseJobs(std::string_view text) {
  auto jobs = WholeNumber(text, kMostJobs);
  if (!jobs || *jobs < 1) {
    Fail("-j: \"" + std::string(text) + "\" is not a number of jobs from 1 to " + std::to_string(kMostJobs));
  }
  return static_cast<int>(*jobs);
}

// Walks the arguments, handing out option values.
class Arguments {
 public:
  Arguments(int argc, const char* const argv[]) : argc_(argc), argv_(argv) {}
  bool More() const { return next_ < argc_; }
  std::string_view Next() { return argv_[next_++]; }
  // The value of `option`: the text after "=" when there was one, else the next argument.
  std::string Value(const std::string& option, std::optional<std::string_view> attached) {
    if (attached) return std::string(*attached);
    if (!More()) Fail(option + " needs a value");
    return std::string(Next());
  }

 private:
  int argc_;
  const char* const* argv_;
  int next_ = 1;
};

void CheckCombinations(const BatchOptions& options, const std::vector<std::string>& given) {
  auto wasGiven = [&](const char* option) {
    for (const std::string& name : given) {
      if (name == option) return true;
    }
    return false;
  };
  if (options.mode == Mode::kInfo || options.mode == Mode::kCancelTransparency) {
    const char* mode = options.mode == Mode::kInfo ? "--info" : "--cancel-transparency";
    for (const char* other : {"--at", "--flatten", "-o", "--out-dir", "--force"}) {
      if (wasGiven(other)) Fail(std::string(mode) + " cannot be combined with " + other);
    }
    if (options.mode == Mode::kInfo && wasGiven("-j")) Fail("--info cannot be combined with -j");
    if (options.files.empty()) Fail(std::string(mode) + " needs a FILE");
    if (options.mode == Mode::kInfo && options.files.size() > 1) Fail("--info takes one FILE");
    return;
  }
  if (options.files.empty()) Fail("no FILE to convert");
  if (!options.output.empty() && !options.outDir.empty()) Fail("-o and --out-dir cannot be combined");
  if (options.output.empty() && options.outDir.empty()) Fail("name the output: -o OUT.gif or --out-dir DIR");
  if (!options.output.empty() && options.files.size() > 1) {
    Fail("-o names the output of one FILE; use --out-dir DIR for " + std::to_string(options.files.size()));
  }
  if (!options.output.empty() && !IsGifPath(options.output)) {
    Fail("-o: \"" + options.output + "\" does not end in .gif");
  }
}

}  // namespace

BatchOptions ParseArguments(int argc, const char* const argv[]) {
  BatchOptions options;
  std::vector<std::string> given;
  bool modeChosen = false;
  auto chooseMode = [&](Mode mode, const std::string& option) {
    if (modeChosen && options.mode != mode) Fail("--info and --cancel-transparency cannot be combined");
    if (modeChosen) Fail(option + " is given twice");
    options.mode = mode;
    modeChosen = true;
  };
  Arguments arguments(argc, argv);
  bool optionsEnded = false;
  while (arguments.More()) {
    std::string_view argument = arguments.Next();
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      options.files.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string option(argument);
    std::optional<std::string_view> attached;
    if (std::size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
      option = std::string(argument.substr(0, equals));
      attached = argument.substr(equals + 1);
    } else if (argument.starts_with("-j") && argument.size() > 2) {
      option = "-j";
      attached = argument.substr(2);
    }
    given.push_back(option);
    if (option == "-h" || option == "--help") {
      options.mode = Mode::kHelp;
      return options;
    } else if (option == "--at") {
      options.at = ParsePoint(option, arguments.Value(option, attached));
    } else if (option == "--flatten") {
      options.flatten = ParseFlatten(arguments.Value(option, attached));
    } else if (option == "-o") {
      options.output = arguments.Value(option, attached);
      if (options.output.empty()) Fail("-o needs a file name");
    } else if (option == "--out-dir") {
      options.outDir = arguments.Value(option, attached);
      if (options.outDir.empty()) Fail("--out-dir needs a folder name");
    } else if (option == "--force") {
      if (attached) Fail("--force takes no value");
      options.force = true;
    } else if (option == "-j") {
      options.jobs = ParseJobs(arguments.Value(option, attached));
    } else if (option == "--info") {
      chooseMode(Mode::kInfo, option);
      options.at = ParsePoint(option, arguments.Value(option, attached));
    } else if (option == "--cancel-transparency") {
      if (attached) options.files.emplace_back(*attached);
      chooseMode(Mode::kCancelTransparency, option);
    } else {
      Fail("unknown option " + std::string(argument));
    }
  }
  CheckCombinations(options, given);
  return options;
}

}  // namespace vitrello::batch
