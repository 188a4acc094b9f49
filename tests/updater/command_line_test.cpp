// SPDX-License-Identifier: MIT
// Both programs' command lines as real processes: --help and --version
// answer and touch nothing, other arguments change nothing, and cordvane
// --check does a whole run that writes nothing and reports what it found.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "kit/files.h"
#include "kit/process.h"
#include "kit/scratch_dir.h"
#include "updater/board_fixture.h"

namespace cord::test {
namespace {

// A placeholder for `letter` whose field is `width` wide.
std::string Placeholder(char letter, int width) {
  return "\x01" + std::string(1, letter) + std::string(static_cast<std::size_t>(width - 2), '.') +
         "\x02";
}

// Every file below `root` with its bytes (directories as "<dir>").
std::map<std::string, std::string> Files(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(entry.path(), root).string();
    if (entry.is_symlink()) {
      files[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      files[name] = "<dir>";
    } else {
      files[name] = ReadFile(entry.path().string());
    }
  }
  return files;
}

#ifdef CORDCFG_BIN
#define CORDCFG_BIN_OR_EMPTY CORDCFG_BIN
#else
#define CORDCFG_BIN_OR_EMPTY ""
#endif

struct Program {
  const char* name;
  std::string binary;
};

std::vector<Program> Programs() {
  std::vector<Program> programs{{"cordvane", CORDVANE_BIN}};
#ifdef CORDCFG_BIN
  programs.push_back({"cordcfg", CORDCFG_BIN});
#endif
  return programs;
}

TEST(CommandLineTest, HelpAndVersionAnswerAndTouchNothing) {
  const std::vector<std::vector<std::string>> help = {
      {"--help"}, {"-h"}, {"--check", "--help"}, {"x", "-h", "-V"}};
  const std::vector<std::vector<std::string>> version = {{"--version"}, {"-V"}, {"-V", "--help"}};
  for (const Program& program : Programs()) {
    for (bool asks_version : {false, true}) {
      for (const std::vector<std::string>& args : asks_version ? version : help) {
        ScratchDir dir;  // an empty start directory: nothing may be created in it
        ProcessResult result = RunProgram(program.binary, dir.path(), "q", args);
        EXPECT_EQ(result.exit_status, 0) << program.name << " " << args[0];
        EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{})
            << program.name << " " << args[0];
        EXPECT_EQ(result.errors, "");
        if (asks_version) {
          // The version the screens' footers and the editor's title show: 1.0 and the
          // alpha (E0h there, UTF-8 here).
          EXPECT_EQ(result.output, std::string(program.name) + " 1.0\xce\xb1\n") << args[0];
        } else {
          EXPECT_TRUE(result.output.starts_with(std::string("Usage: ") + program.name))
              << result.output;
          EXPECT_NE(result.output.find("Any other argument is ignored."), std::string::npos);
          EXPECT_NE(result.output.find(std::string("See ") + program.name + "(1)"),
                    std::string::npos);
          // Every line fits an 80-column terminal.
          std::istringstream lines(result.output);
          for (std::string text; std::getline(lines, text);) EXPECT_LE(text.size(), 80u) << text;
        }
      }
    }
  }
}

// The board of the checking runs: D holds the catalogued disc of group 2,
// E an unknown one; group 3 belongs to a disc that is in no drive.
void CheckBoard(Board& board) {
  board.StandardSettings();
  board.Drives("DE");
  board.Catalogue({Board::Disc(2.0f, "Games (online)", "Games (offline)", "GAMES", "\\GAMES.ID"),
                   Board::Disc(3.0f, "Docs (online)", "Docs (offline)", "DOCS", "\\DOCS.ID")});
  board.GroupFile(Board::Groups(3));
  std::string screen = "D: " + Placeholder('D', 10) + "\r\nE: " + Placeholder('E', 10) + "\r\n";
  board.Templates(screen, screen);
  WriteFile(board.MapDrive('D') + "/GAMES.ID", "");
  board.MapDrive('E');
  WriteFile(board.c("PB/TXT/CORDVANE.ANS"), "old ansi");
}

// A checking run's report without the warnings of this machine's kernel
// settings (link_protection_test.cpp tells those), which differ from one
// machine to the next.
std::string WithoutKernelWarnings(const std::string& output) {
  std::string kept;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    end = end == std::string::npos ? output.size() : end + 1;
    const std::string_view line(output.data() + at, end - at);
    if (!line.starts_with("Warning: fs.protected_")) kept.append(line);
    at = end;
  }
  return kept;
}

TEST(CommandLineTest, CheckReportsTheRunAndWritesNothing) {
  Board board;
  CheckBoard(board);
  const std::string root = std::filesystem::canonical(board.c()).string();
  const auto before = Files(root + "/..");
  ProcessResult result = RunProgram(CORDVANE_BIN, board.c(), "", {"--check"});
  EXPECT_EQ(result.exit_status, 0);
  const std::string drives = std::filesystem::canonical(board.c("..")).string();
  EXPECT_EQ(WithoutKernelWarnings(result.output), "Drive D: (" + drives +
                                                      "/drive_D, directory) GAMES\n"
                                                      "Drive E: (" +
                                                      drives +
                                                      "/drive_E, directory) Unrecognized CD!\n"
                                                      "Group 2: \"Group 2\" -> \"Games (online)\"\n"
                                                      "Group 3: \"Group 3\" -> \"Docs (offline)\"\n"
                                                      "Check finished: nothing was written.\n");
  EXPECT_EQ(Files(root + "/.."), before);  // not a byte written, not a file made
}

TEST(CommandLineTest, CheckReportsAFailureAfterWhatItFound) {
  // The text-files directory does not exist: a real run would stop at the
  // screens; the check finds the same, and creates nothing.
  Board board;
  CheckBoard(board);
  board.Settings("C:\\NOWHERE\\", "C:\\CV\\", "C:\\PB\\");
  const std::string root = std::filesystem::canonical(board.c()).string();
  const auto before = Files(root);
  ProcessResult result = RunProgram(CORDVANE_BIN, board.c(), "", {"--check"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(WithoutKernelWarnings(result.output)
                  .starts_with("the text-files directory C:\\NOWHERE\\ does not exist: correct it "
                               "in cordcfg (T) or create it\n"
                               "\nPath not found in line 0 of module CORDVANE at address "))
      << result.output;
  EXPECT_TRUE(WithoutKernelWarnings(result.output)
                  .ends_with("\nC:\\NOWHERE (" + root + "/NOWHERE): No such file or directory\n"))
      << result.output;
  EXPECT_EQ(Files(root), before);

  // A failure in the middle: the drives found before it come first.
  Board late;
  CheckBoard(late);
  late.Drives("DEQ");
  std::string screen = Placeholder('D', 10) + Placeholder('E', 10) + Placeholder('Q', 10);
  late.Templates(screen, screen);
  result = RunProgram(CORDVANE_BIN, late.c(), "", {"--check"});
  EXPECT_EQ(WithoutKernelWarnings(result.output),
            " 68            0 \nQ: has no entry in dosdevices\n"
            "Drive D: (" +
                std::filesystem::canonical(late.c("..")).string() +
                "/drive_D, directory) GAMES\n"
                "Drive E: (" +
                std::filesystem::canonical(late.c("..")).string() +
                "/drive_E, directory) Unrecognized CD!\n");
}

TEST(CommandLineTest, CheckTellsASettingsFileOfAnotherLengthAndAShortDriveTable) {
  Board board;
  CheckBoard(board);
  const std::string settings = ReadFile(board.c("CORDVANE.CFG"));
  WriteFile(board.c("CORDVANE.CFG"), settings + std::string(60, ' '));
  WriteFile(board.c("DRIVES.CFG"), " 0 \r\n 0 \r\n 0 \r\n-1 \r\n");
  const std::string drives = std::filesystem::canonical(board.c("..")).string();
  ProcessResult result = RunProgram(CORDVANE_BIN, board.c(), "", {"--check"});
  // E: is cut off with the table: its placeholders are what the run would
  // publish as they stand.
  const std::string lint =
      ", which is not enabled: callers would see its bytes; enable the drive in cordcfg (D) "
      "or remove the placeholder\n";
  EXPECT_EQ(WithoutKernelWarnings(result.output),
            "template C:\\CV\\CORDVANE.ANS has a placeholder for drive E: (offset 19)" + lint +
                "template C:\\CV\\CORDVANE.ASC has a placeholder for drive E: (offset 19)" + lint +
                "Drive D: (" + drives +
                "/drive_D, directory) GAMES\n"
                "Group 2: \"Group 2\" -> \"Games (online)\"\n"
                "Group 3: \"Group 3\" -> \"Docs (offline)\"\n"
                "CORDVANE.CFG is 300 bytes, 240 expected: the bytes after the 240th are not read\n"
                "DRIVES.CFG ends after 4 flags, 26 expected: drives E: to Z: read as not enabled\n"
                "Check finished: nothing was written.\n");
}

// The checking run finds what a real run would publish wrong without a
// failure, or stop on without saying what to do: one line each, status 1.
TEST(CommandLineTest, CheckFindsTheMistakesARunWouldPublish) {
  struct Case {
    const char* name;
    std::function<void(Board&)> plant;
    std::vector<std::string> lines;  // "ROOT" for the host path of C:'s parent
  };
  const std::string tail = "\r\nbye\r\n";
  const Case cases[] = {
      {"a placeholder for a drive not enabled",
       [&](Board& board) {
         const std::string screen = "D: " + Placeholder('D', 10) +
                                    "\r\nE: " + Placeholder('E', 10) +
                                    "\r\nF: " + Placeholder('F', 10) + tail;
         board.Templates(screen, screen);
       },
       {"template C:\\CV\\CORDVANE.ANS has a placeholder for drive F: (offset 35), which is not "
        "enabled: "
        "callers would see its bytes; enable the drive in cordcfg (D) or remove the placeholder",
        "template C:\\CV\\CORDVANE.ASC has a placeholder for drive F: (offset 35), which is not "
        "enabled: "
        "callers would see its bytes; enable the drive in cordcfg (D) or remove the placeholder"}},
      {"a 02h outside a placeholder",
       [&](Board& board) {
         const std::string screen =
             "D: " + Placeholder('D', 10) + "\r\nE: " + Placeholder('E', 10) + "\r\n\x02";
         board.Templates(screen,
                         "D: " + Placeholder('D', 10) + "\r\nE: " + Placeholder('E', 10) + tail);
       },
       {"template C:\\CV\\CORDVANE.ANS has a 02h byte outside a placeholder (offset 32): callers "
        "would see it; "
        "remove it"}},
      {"a drive whose folder is gone",
       [&](Board& board) { std::filesystem::remove(board.c("../drive_E")); },
       {"Drive E: is broken, read as empty: dosdevices/e: leads to ROOT/drive_E, which does not "
        "exist; mount the drive there, or correct dosdevices/e:"}},
      {"a catalogue entry without its group",
       [&](Board& board) {
         board.Catalogue(
             {Board::Disc(2.0f, "Games (online)", "Games (offline)", "GAMES", "\\GAMES.ID"),
              Board::Disc(9.0f, "Docs (online)", "Docs (offline)", "DOCS", "\\DOCS.ID")});
       },
       {"disc entry 2 of the catalogue names group 9, which FGROUPS.PB has no record for (it has "
        "3): its group is "
        "never renamed; correct the group number in cordcfg (E)"}},
      {"a ProBoard directory that does not exist",
       [&](Board& board) { board.Settings("C:\\PB\\TXT\\", "C:\\CV\\", "C:\\BP\\"); },
       {"the ProBoard directory C:\\BP\\ does not exist: correct it in cordcfg (P) or create it"}},
  };
  for (const Case& c : cases) {
    Board board;
    CheckBoard(board);
    c.plant(board);
    const std::string root = std::filesystem::canonical(board.c("..")).string();
    const auto before = Files(root);
    ProcessResult result = RunProgram(CORDVANE_BIN, board.c(), "", {"--check"});
    EXPECT_EQ(result.exit_status, 1) << c.name;
    std::string expected;
    for (std::string line : c.lines) {
      if (std::size_t at = line.find("ROOT"); at != std::string::npos) line.replace(at, 4, root);
      expected += line + "\n";
    }
    EXPECT_TRUE(result.output.starts_with(expected)) << c.name << ":\n" << result.output;
    EXPECT_EQ(Files(root), before) << c.name;  // still nothing written
  }
}

TEST(CommandLineTest, OtherArgumentsAreIgnored) {
  Board board;
  CheckBoard(board);
  ProcessResult result =
      RunProgram(CORDVANE_BIN, board.c(), "", {"x", "checks", "--", "--chek", "check"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(board.Read("PB/TXT/CORDVANE.ASC").starts_with("D: GAMES     \r\nE: Unrecogniz\r\n"));
}

// A mistyped option (--chek for --check) must not make a real run: an
// argument starting with "-" that the program does not take changes nothing,
// prints the usage line on standard error and ends with 2.
TEST(CommandLineTest, UnknownOptionChangesNothingAndEndsWithTwo) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* named;  // the option the message names
  };
  // A bare option name (`cordvane check`) is named with the option it would be.
  const std::string check = "check (the option is --check)";
  const std::string exit_status = "exit-status (the option is --exit-status)";
  std::vector<Case> cases = {
      {"cordvane", {"--chek"}, "--chek"},
      {"cordvane", {"-c"}, "-c"},
      {"cordvane", {"--check", "-"}, "-"},
      {"cordvane", {"x", "--exit-status", "--quiet", "-q"}, "--quiet"},
      {"cordvane", {"check"}, check.c_str()},
      {"cordvane", {"x", "exit-status", "--check"}, exit_status.c_str()},
      {"cordvane", {"--check", "list"}, "list (the option is --list)"},
      {"cordvane", {"map-from", "dosbox.conf"}, "map-from (the option is --map-from)"},
  };
#ifdef CORDCFG_BIN
  cases.push_back({"cordcfg", {"--check"}, "--check"});
  cases.push_back({"cordcfg", {"--exit-status"}, "--exit-status"});
  cases.push_back({"cordcfg", {"--list", "D:"}, "--list"});
  cases.push_back({"cordcfg", {"version"}, "version (the option is --version)"});
#endif
  for (const Case& c : cases) {
    Board board;
    CheckBoard(board);
    const std::string root = std::filesystem::canonical(board.c()).string();
    const auto before = Files(root + "/..");
    const std::string binary =
        std::string(c.program) == "cordvane" ? CORDVANE_BIN : CORDCFG_BIN_OR_EMPTY;
    ProcessResult result = RunProgram(binary, board.c(), "q", c.args);
    EXPECT_EQ(result.exit_status, 2) << c.program << " " << c.named;
    EXPECT_EQ(result.output, "") << c.program << " " << c.named;
    const std::string kind = c.named[0] == '-' ? ": unknown option " : ": unknown argument ";
    EXPECT_EQ(result.errors, std::string(c.program) + kind + c.named + "\nUsage: " + c.program +
                                 (std::string(c.program) == "cordvane"
                                      ? " [--check] [--exit-status] [--list DOS-PATH]"
                                      : "") +
                                 "\n");
    EXPECT_EQ(Files(root + "/.."), before) << c.program << " " << c.named;
  }
}

// The updater's exit status: 0 in every case, as the DOS program ended,
// unless --exit-status asks for 1 after a failure line or a stop report;
// --check ends with 1 whenever a run would.
TEST(CommandLineTest, ExitStatusTellsAFailureWhenAsked) {
  enum Board_ { kWhole, kNoSettings, kProbeFailure, kStop };
  struct Case {
    const char* name;
    Board_ board;
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {"whole run", kWhole, {}, 0},
      {"whole run, asked", kWhole, {"--exit-status"}, 0},
      {"whole check", kWhole, {"--check"}, 0},
      {"no settings", kNoSettings, {}, 0},
      {"no settings, asked", kNoSettings, {"--exit-status"}, 1},
      {"no settings, check", kNoSettings, {"--check"}, 1},
      {"probe failure line", kProbeFailure, {}, 0},
      {"probe failure line, asked", kProbeFailure, {"--exit-status"}, 1},
      {"stop report", kStop, {}, 0},
      {"stop report, asked", kStop, {"x", "--exit-status"}, 1},
      {"stop report, check", kStop, {"--check"}, 1},
  };
  for (const Case& c : cases) {
    Board board;
    CheckBoard(board);
    if (c.board == kNoSettings) std::filesystem::remove(board.c("CORDVANE.CFG"));
    if (c.board == kProbeFailure) {  // Q: has no entry: the probe prints 68
      board.Drives("DEQ");
      const std::string screen = Placeholder('D', 10) + Placeholder('E', 10) + Placeholder('Q', 10);
      board.Templates(screen, screen);
    }
    if (c.board == kStop) board.Settings("C:\\NOWHERE\\", "C:\\CV\\", "C:\\PB\\");
    ProcessResult result = RunProgram(CORDVANE_BIN, board.c(), "", c.args);
    EXPECT_EQ(result.exit_status, c.status) << c.name << ":\n" << result.output;
    const bool check = std::find(c.args.begin(), c.args.end(), "--check") != c.args.end();
    EXPECT_EQ(result.output.empty(), c.board == kWhole && !check) << c.name << ":\n"
                                                                  << result.output;
  }
}

// The programs' own start-up lines are each one line, however long the
// paths in them, and say which problem it is.
TEST(CommandLineTest, StartUpLinesAreOneLineEach) {
  ScratchDir dir;
  const std::string deep =
      std::filesystem::canonical(dir.path()).string() + "/" + std::string(60, 'd');
  WriteFile(deep + "/start/dosdevices/.keep", "");
  const std::string gone = deep + "/" + std::string(40, 'g');
  std::filesystem::create_directory_symlink(gone, deep + "/start/dosdevices/c:");
  for (const Program& program : Programs()) {
    ProcessResult result = RunProgram(program.binary, deep + "/start", "q");
    EXPECT_EQ(result.output,
              "ERROR: the c: entry of dosdevices leads to " + gone + ", which does not exist\n")
        << program.name;
  }
  std::filesystem::remove(deep + "/start/dosdevices/c:");
  std::filesystem::create_directory(deep + "/elsewhere");
  std::filesystem::create_directory_symlink(deep + "/elsewhere", deep + "/start/dosdevices/c:");
  for (const Program& program : Programs()) {
    ProcessResult result = RunProgram(program.binary, deep + "/start", "q");
    EXPECT_EQ(result.output, "ERROR: the start directory " + deep +
                                 "/start lies outside drive C: (" + deep +
                                 "/elsewhere) of dosdevices\n")
        << program.name;
  }
}

}  // namespace
}  // namespace cord::test
