// SPDX-License-Identifier: GPL-3.0-or-later
// vitrello-batch's command-line conventions: long names and abbreviations of options, "-" for standard
// input and output, -q and -v, and no temporary file left behind by an interrupt.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/atomic_file.h"
#include "cli/interrupt_cleanup.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

extern char** environ;

namespace vitrello::testing {
namespace {

namespace fs = std::filesystem;

// Runs a command line on a terminal (script(1) gives it one), its terminal output captured.
CommandResult OnTerminal(const std::string& commandLine) {
  // With -e script returns the command's own exit code, and -c takes the command as one word,
  // hence the quoting. The log goes to /dev/null while the terminal's output still reaches Run. On
  // the terminal both output streams arrive mixed and lines end in \r\n, so callers search for
  // text instead of comparing lines.
  return Run("script -qec " + Quote(commandLine) + " /dev/null");
}

// Counts the direct entries, names that begin with a dot included, so a hidden temporary file left
// behind is noticed.
std::size_t EntriesIn(const std::string& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class BatchConventionsTest : public ::testing::Test {
 protected:
  // A 24 x 16 picture on a flat background; with `checkered`, a background of two alternating colours.
  std::string Picture(const std::string& name, bool checkered = false) {
    std::string path = dir.File(name);
    // The checkered background has two colours at any background point, so such a picture needs
    // --flatten to be converted.
    std::string background = checkered ? "pattern:gray50 +level-colors '#c8dcf0,#f0f0c8'" : "xc:'#3366cc'";
    RunOrFail("convert-im6.q16 -size 24x16 " + background + " -fill '#cc2222' -draw 'rectangle 6,4 17,11' " +
              Quote(path));
    return path;
  }

  TempDir dir;
};

TEST_F(BatchConventionsTest, LongNamesAttachedValuesAndAbbreviationsActAsTheShortForms) {
  std::string flat = Picture("flat.bmp");
  std::string checker = Picture("checker.bmp", true);
  // Two reference outputs, one for each picture. Every spelling below must produce the same bytes
  // as its reference.
  RunOrFail(Batch() + " -o " + Quote(dir.File("flat.gif")) + " " + Quote(flat));
  RunOrFail(Batch() + " --flatten white --at 1,1 -o " + Quote(dir.File("checker.gif")) + " " + Quote(checker));
  const std::vector<uint8_t> flatGif = ReadBytes(dir.File("flat.gif"));
  const std::vector<uint8_t> checkerGif = ReadBytes(dir.File("checker.gif"));

  struct Case {
    std::string options;  // OUT is replaced by the output
    bool checkered;
  };
  // An abbreviation has to reach the first letter that sets it apart: --outp cannot be --out-dir,
  // and --fl cannot be --force, --fuzz or --frames. The last case gives the number of jobs three
  // times, which is no error.
  const Case cases[] = {
      {"--output OUT", false},
      {"--output=OUT", false},
      {"--outp OUT", false},
      {"-oOUT", false},
      {"-qo OUT", false},
      {"--qu -o OUT", false},
      {"--fl white --a 1,1 -o OUT", true},
      {"--flat=white --at=1,1 -o OUT", true},
      {"--flatten=white -j2 --at 1,1 --jobs 3 --j=1 -o OUT", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new name for each case, so that no output exists yet and --force is not needed.
    std::string out = dir.File("out" + std::to_string(n++) + ".gif");
    std::string options = c.options;
    // The search heeds upper and lower case, so in "--output OUT" it finds the placeholder and not
    // the option. In "-oOUT" the quoted path stays joined to -o, and the shell passes them on as
    // one word.
    options.replace(options.find("OUT"), 3, Quote(out));
    CommandResult result = BatchErrors(options + " " + Quote(c.checkered ? checker : flat));
    EXPECT_EQ(result.exitCode, 0) << c.options << "\n" << result.output;
    EXPECT_EQ(result.output, "") << c.options;
    EXPECT_EQ(ReadBytes(out), c.checkered ? checkerGif : flatGif) << c.options;
  }

  // --out-d and --for name --out-dir and --force.
  std::string folder = dir.File("web");
  RunOrFail(Batch() + " --out-d " + Quote(folder) + " " + Quote(flat));
  // The old contents make it visible that --for really acted as --force: ignored, it would leave
  // these three bytes or fail the run.
  WriteBytes(folder + "/flat.gif", {'o', 'l', 'd'});
  RunOrFail(Batch() + " --for --out-dir=" + Quote(folder) + " " + Quote(flat));
  EXPECT_EQ(ReadBytes(folder + "/flat.gif"), flatGif);
}

TEST_F(BatchConventionsTest, AmbiguousAndUnknownOptionsAreRefused) {
  std::string flat = Picture("flat.bmp");
  // The ambiguous cases list every option that the given start could mean. --outputs is longer
  // than any option's name, so it is unknown and not an abbreviation.
  const std::pair<std::string, std::string> cases[] = {
      {"--o out.gif", "option --o is ambiguous: --output, --out-dir"},
      {"--out out.gif", "option --out is ambiguous: --output, --out-dir"},
      {"--f -o out.gif", "option --f is ambiguous: --flatten, --fuzz, --force, --frames"},
      {"--ver -o out.gif", "option --ver is ambiguous: --verbose, --version"},
      {"--outputs out.gif", "unknown option --outputs"},
      {"-x -o out.gif", "unknown option -x"},
      {"--force=yes -o out.gif", "--force takes no value"},
      {"-q -v -o out.gif", "-q and -v cannot be combined"},
  };
  for (const auto& [options, message] : cases) {
    CommandResult result = BatchErrors(options + " " + Quote(flat));
    EXPECT_EQ(result.exitCode, 2) << options;
    // The output is compared whole: the reason, one line that points to --help, and nothing else.
    EXPECT_EQ(result.output, "vitrello-batch: " + message + "\nTry 'vitrello-batch --help' for more information.\n")
        << options;
  }
  EXPECT_FALSE(fs::exists("out.gif"));
}

TEST_F(BatchConventionsTest, AnExactNameWinsOverLongerOnesThatStartWithIt) {
  // "--at" is also the start of nothing else, "--info" of nothing else; "--out-dir" begins with "--out".
  std::string flat = Picture("flat.bmp");
  // --in is a start that just one option has, so it prints the same panel as --info.
  CommandResult result = vitrello::testing::Run(Batch() + " --in 0,0 " + Quote(flat));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find("background: one colour"), std::string::npos) << result.output;
  RunOrFail(Batch() + " --out-dir " + Quote(dir.File("d")) + " " + Quote(flat));
  EXPECT_TRUE(fs::exists(dir.File("d/flat.gif")));
}

TEST_F(BatchConventionsTest, DashIsStandardInputAndWithOStandardOutput) {
  for (const char* name : {"flat.bmp", "flat.gif"}) {
    SCOPED_TRACE(name);
    std::string in = Picture(name);
    std::string expected = dir.File(std::string("expected-") + name + ".gif");
    // The run from file to file is the reference for the three runs through standard input and
    // output.
    RunOrFail(Batch() + " -o " + Quote(expected) + " " + Quote(in));
    // A GIF read from standard input keeps its screen descriptor's bytes, as the GIF file does.
    std::string fromInput = dir.File(std::string("stdin-") + name + ".gif");
    RunOrFail(Batch() + " -o " + Quote(fromInput) + " - < " + Quote(in));
    EXPECT_EQ(ReadBytes(fromInput), ReadBytes(expected));
    std::string toOutput = dir.File(std::string("stdout-") + name + ".gif");
    RunOrFail(Batch() + " -o - " + Quote(in) + " > " + Quote(toOutput));
    EXPECT_EQ(ReadBytes(toOutput), ReadBytes(expected));
    std::string both = dir.File(std::string("both-") + name + ".gif");
    // Pipes at both ends cannot seek, unlike the redirected files above. The exit code is that of
    // the last cat, so a failure of the program shows in the comparison below.
    RunOrFail("cat " + Quote(in) + " | " + Batch() + " --output=- - | cat > " + Quote(both));
    EXPECT_EQ(ReadBytes(both), ReadBytes(expected));
  }
  std::string flat = dir.File("flat.bmp");
  CommandResult info = vitrello::testing::Run(Batch() + " --info 0,0 - < " + Quote(flat));
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_NE(info.output.find("background: one colour, index 0"), std::string::npos) << info.output;

  // /dev/null ends at once, so this is the empty input; it fails as a bad file with exit code 1,
  // under the name "-".
  CommandResult empty = BatchErrors("-o " + Quote(dir.File("empty.gif")) + " - < /dev/null");
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_NE(empty.output.find("vitrello-batch: -: "), std::string::npos) << empty.output;
  EXPECT_NE(empty.output.find("the file is empty"), std::string::npos) << empty.output;

  // These are mistakes in the command line and not in a file, so they give exit code 2.
  const std::pair<std::string, std::string> refused[] = {
      {"-o out.gif - -", "standard input (-) can be read only once"},
      {"--out-dir d -", "--out-dir names each output after its input; standard input (-) needs -o OUT.gif"},
      {"--cancel-transparency -", "--cancel-transparency changes files in place; standard input (-) is none"},
  };
  for (const auto& [arguments, message] : refused) {
    CommandResult result = BatchErrors(arguments + " < " + Quote(flat));
    EXPECT_EQ(result.exitCode, 2) << arguments;
    // Just the first line is compared, as usage errors go on with a hint about --help.
    EXPECT_EQ(result.output.substr(0, result.output.find('\n')), "vitrello-batch: " + message) << arguments;
  }
  // A GIF is not written to a terminal.
  CommandResult terminal = OnTerminal(Batch() + " -o - " + Quote(flat));
  EXPECT_EQ(terminal.exitCode, 2);
  EXPECT_NE(terminal.output.find("-o -: standard output is a terminal"), std::string::npos) << terminal.output;
  // The signature of a GIF is missing from the terminal's output, so the refusal came before any
  // picture data was written.
  EXPECT_EQ(terminal.output.find("GIF89a"), std::string::npos);
}

// A broken file read from standard input fails with the reason the same file gives when named, the file
// named "-": never the copy the engine reads it from.
TEST_F(BatchConventionsTest, ABrokenFileFromStandardInputIsNamedDash) {
  std::string gif = Picture("whole.gif");
  std::vector<std::uint8_t> bytes = ReadBytes(gif);
  bytes.resize(40);  // inside the global colour table
  WriteBytes(dir.File("cut.gif"), bytes);
  WriteBytes(dir.File("text.bmp"), {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  WriteBytes(dir.File("empty.png"), {});
  // Three different failures: a GIF cut short, a text under a picture's name, and a file without a
  // byte.
  for (const char* name : {"cut.gif", "text.bmp", "empty.png"}) {
    const std::string file = dir.File(name);
    const std::string named = BatchErrors("-o " + Quote(dir.File("named.gif")) + " " + Quote(file)).output;
    // The prefix must be there before it is cut off below: substr throws if the start lies beyond
    // the end of the text.
    ASSERT_EQ(named.rfind("vitrello-batch: " + file + ": ", 0), 0u) << named;
    const std::string reason = named.substr(("vitrello-batch: " + file + ": ").size());
    for (const std::string& arguments : {"-o " + Quote(dir.File("read.gif")) + " -", std::string("-o - -"),
                                         std::string("--info 0,0 -")}) {
      CommandResult fromInput = BatchErrors(arguments + " < " + Quote(file));
      EXPECT_EQ(fromInput.exitCode, 1) << name << " " << arguments;
      // Equality over the whole line means that no temporary path can appear, in the name or
      // inside the reason.
      EXPECT_EQ(fromInput.output, "vitrello-batch: -: " + reason) << name << " " << arguments;
    }
  }
}

TEST_F(BatchConventionsTest, QuietHidesTheProgressLineAndVerboseNamesEachFile) {
  std::string a = Picture("a.bmp");
  std::string b = Picture("b.pcx");
  std::string folder = dir.File("web");
  std::string files = Quote(a) + " " + Quote(b);
  CommandResult normal = OnTerminal(Batch() + " --out-dir " + Quote(folder) + " " + files);
  EXPECT_EQ(normal.exitCode, 0);
  EXPECT_NE(normal.output.find("2 of 2 files done, 0 failed"), std::string::npos) << normal.output;
  // The run before has written both outputs, so --force is needed to let this one succeed without
  // a word.
  CommandResult quiet = OnTerminal(Batch() + " -q --force --out-dir " + Quote(folder) + " " + files);
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.output, "");
  // Failures are still reported.
  CommandResult quietFailure = OnTerminal(Batch() + " --quiet --out-dir " + Quote(folder) + " " + Quote(a));
  EXPECT_EQ(quietFailure.exitCode, 1);
  EXPECT_NE(quietFailure.output.find("File already exists"), std::string::npos) << quietFailure.output;
  EXPECT_EQ(quietFailure.output.find("files done"), std::string::npos) << quietFailure.output;

  // --verb is long enough to tell --verbose from --version, and one job keeps the two lines in the
  // order of the files.
  CommandResult verbose = BatchErrors("--verb -j 1 --force --out-dir " + Quote(folder) + " " + files);
  EXPECT_EQ(verbose.exitCode, 0);
  EXPECT_EQ(verbose.output, "vitrello-batch: " + a + ": " + folder + "/a.gif\nvitrello-batch: " + b + ": " + folder +
                                "/b.gif\n");
  CommandResult cancelled = BatchErrors("-v --cancel-transparency " + Quote(folder + "/a.gif"));
  EXPECT_EQ(cancelled.exitCode, 0);
  EXPECT_EQ(cancelled.output, "vitrello-batch: " + folder + "/a.gif: transparency off\n");
}

// Starts vitrello-batch with standard input from a pipe that this test holds open, so that it waits
// for its input.
pid_t StartWaitingForInput(const std::vector<std::string>& arguments, const std::string& temporaryFolder,
                           int& inputWriter) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  // The child gives up its copy of the writing end, so the end held by this test decides when the
  // input ends.
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  std::string program = BatchProgram();
  std::vector<char*> argv{program.data()};
  // posix_spawn takes pointers to char that is not const, so the arguments are copied. The copies
  // have to outlive the call and must not be changed once their addresses are taken.
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The child gets these two variables and nothing from the test's own environment. TMPDIR sends
  // its temporary files to a folder that the test can count.
  std::vector<std::string> environment{"TMPDIR=" + temporaryFolder, "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns its error number, and after a failure the value of pid is not defined, so
  // it is set to -1 again.
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[0]);
  inputWriter = pipeFds[1];
  return pid;
}

TEST_F(BatchConventionsTest, AnInterruptLeavesNoTemporaryFileBehind) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    // Each signal gets its own pair of folders, so something left behind by one cannot be counted
    // for another.
    std::string out = dir.File("out-" + std::to_string(signal));
    std::string temporary = dir.File("tmp-" + std::to_string(signal));
    fs::create_directories(out);
    fs::create_directories(temporary);
    int writer = -1;
    pid_t batch = StartWaitingForInput({"-o", out + "/picture.gif", "-"}, temporary, writer);
    ASSERT_GT(batch, 0);
    // Interrupted while it waits in read(2) on standard input (as /proc/PID/syscall shows it), it ends
    // by the signal and leaves nothing in either folder.
    const std::string syscall = "/proc/" + std::to_string(batch) + "/syscall";
    auto reading = [&] {
      std::ifstream state(syscall);
      std::string number, fd;
      // The file shows the number of the system call the process is blocked in, then its arguments
      // in hexadecimal; the first argument of read is the descriptor, and 0x0 is standard input.
      // While the process is running there is no such number, and the test for it fails.
      return state >> number >> fd && number == std::to_string(SYS_read) && fd == "0x0";
    };
    // Waits up to 2000 x 5 ms = 10 seconds. A signal sent at once could arrive before the program
    // had set up its cleanup.
    for (int i = 0; i < 2000 && !reading(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(reading());
    ASSERT_EQ(::kill(batch, signal), 0);
    int status = 0;
    // The writing end stays open until the child is gone, so it must be the signal, and not the
    // end of input, that ends it.
    ASSERT_EQ(::waitpid(batch, &status, 0), batch);
    ::close(writer);
    // Ending by the signal is more than an exit code: a shell or a calling script can see that the
    // run was interrupted.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(EntriesIn(out), 0u);
    EXPECT_EQ(EntriesIn(temporary), 0u);
  }
}

// An output's hidden temporary file, interrupted while it is written, goes with the process; the output
// is not made.
TEST(RemovalList, AnInterruptedWriteLeavesNoTemporaryFileBehind) {
  // The style is a global flag, so it is saved here and put back at the end for the tests that
  // follow. "fast" forks at the statement, and the child keeps this test's folder and variables.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "fast");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    const std::string output = dir.File("picture.gif");
    // The child dies inside the write and runs no destructors, so its copy of dir does not delete
    // the folder. The parent can then look at what is left in it.
    EXPECT_EXIT(
        {
          batch::RemoveListedPathsOnInterrupt();
          batch::RemoveTemporaryFilesOnInterrupt();
          WriteFileAtomically(output, [signal](ByteFile& file) {
            // Bytes are written first, so a temporary file with contents exists when the signal
            // comes.
            file.WriteAt(0, std::vector<std::uint8_t>(4096, 0x47));
            ::kill(::getpid(), signal);
            // Keeps the callback from returning, since a return would let the write finish and the
            // output appear.
            for (;;) ::pause();
          });
        },
        ::testing::KilledBySignal(signal), "");
    EXPECT_EQ(EntriesIn(dir.Path().string()), 0u);
  }
  GTEST_FLAG_SET(death_test_style, style);
}

// Outputs that wait for their round, interrupted before it: those committed in an earlier round stay
// whole, the waiting ones are neither there nor left behind as temporary files.
TEST(RemovalList, AnInterruptBeforeARoundLeavesItsOutputsAbsentAndEarlierOnesWhole) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "fast");
  TempDir dir;
  const std::vector<std::uint8_t> contents(4096, 0x47);
  auto write = [&](const std::string& name) {
    WriteFileAtomically(dir.File(name), [&](ByteFile& file) { file.WriteAt(0, contents); });
  };
  // While deferred lives, finished outputs are held back. Take hands over the first two and
  // CommitWrites puts them in place; the third and fourth are still waiting when the signal comes.
  EXPECT_EXIT(
      {
        batch::RemoveListedPathsOnInterrupt();
        batch::RemoveTemporaryFilesOnInterrupt();
        DeferredWrites deferred;
        write("first.gif");
        write("second.gif");
        CommitWrites(deferred.Take());
        write("third.gif");
        write("fourth.gif");
        ::kill(::getpid(), SIGTERM);
        for (;;) ::pause();
      },
      ::testing::KilledBySignal(SIGTERM), "");
  GTEST_FLAG_SET(death_test_style, style);
  // A set, because the order of a directory listing is not fixed. A temporary file left behind
  // would show up here under its own name.
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.Path())) left.insert(entry.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{"first.gif", "second.gif"}));
  EXPECT_EQ(ReadBytes(dir.File("first.gif")), contents);
  EXPECT_EQ(ReadBytes(dir.File("second.gif")), contents);
}

TEST(RemovalList, AListedPathGoesWhenASignalEndsTheProcessAndAnUnlistedOneStays) {
  // Forked where the statement stands, so that the child lists the files this test made.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "fast");
  TempDir dir;
  const std::string listed = dir.File("listed");
  const std::string unlisted = dir.File("unlisted");
  WriteBytes(listed, {1});
  WriteBytes(unlisted, {2});
  // The inner block ends before the signal is sent, so removals is already destroyed. That listed
  // still goes shows that a path stays on the list beyond the object that added it, until Remove
  // takes it off.
  EXPECT_EXIT(
      {
        batch::RemoveListedPathsOnInterrupt();
        {
          batch::RemovalList removals;
          removals.Add(listed);
          removals.Add(unlisted);
          removals.Remove(unlisted);
        }
        ::kill(::getpid(), SIGTERM);
        for (;;) ::pause();
      },
      ::testing::KilledBySignal(SIGTERM), "");
  GTEST_FLAG_SET(death_test_style, style);
  // Checked in the parent after the child has died, in the folder that both share.
  EXPECT_FALSE(fs::exists(listed));
  EXPECT_TRUE(fs::exists(unlisted));
}

}  // namespace
}  // namespace vitrello::testing
