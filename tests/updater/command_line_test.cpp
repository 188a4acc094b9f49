// SPDX-License-Identifier: MIT
// Both programs' command lines as real processes: --help and --version
// answer and touch nothing, other arguments change nothing, and cordvane
// --check does a whole run that writes nothing and reports what it found.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "kit/files.h"
#include "kit/process.h"
#include "kit/scratch_dir.h"
#include "updater/board_fixture.h"

namespace cord::test {
namespace {

// A placeholder for `letter` whose field is `width` wide.
std::string Placeholder(char letter, int width) {
  return "\x01" + std::string(1, letter) + std::string(static_cast<std::size_t>(width - 2), '.') + "\x02";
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
  const std::vector<std::vector<std::string>> help = {{"--help"}, {"-h"}, {"--check", "--help"}, {"x", "-h", "-V"}};
  const std::vector<std::vector<std::string>> version = {{"--version"}, {"-V"}, {"-V", "--help"}};
  for (const Program& program : Programs()) {
    for (bool asks_version : {false, true}) {
      for (const std::vector<std::string>& args : asks_version ? version : help) {
        ScratchDir dir;  // an empty start directory: nothing may be created in it
        ProcessResult result = RunProgram(program.binary, dir.path(), "q", args);
        EXPECT_EQ(result.exit_status, 0) << program.name << " " << args[0];
        EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{}) << program.name << " " << args[0];
        EXPECT_EQ(result.errors, "");
        if (asks_version) {
          EXPECT_EQ(result.output, std::string(program.name) + " 1.0\n") << args[0];
        } else {
          EXPECT_TRUE(result.output.starts_with(std::string("Usage: ") + program.name)) << result.output;
          EXPECT_NE(result.output.find("Any other argument is ignored."), std::string::npos);
          EXPECT_NE(result.output.find(std::string("See ") + program.name + "(1)"), std::string::npos);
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
  EXPECT_EQ(WithoutKernelWarnings(result.output),
            "Drive D: (" + drives + "/drive_D, directory) GAMES\n"
            "Drive E: (" + drives + "/drive_E, directory) Unrecognized CD!\n"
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
  EXPECT_TRUE(WithoutKernelWarnings(result.output).starts_with("\nPath not found in line 0 of module CORDVANE at address "))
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
  EXPECT_EQ(WithoutKernelWarnings(result.output), " 68            0 \nQ: has no entry in dosdevices\n"
                           "Drive D: (" + std::filesystem::canonical(late.c("..")).string() + "/drive_D, directory) GAMES\n"
                           "Drive E: (" + std::filesystem::canonical(late.c("..")).string() + "/drive_E, directory) Unrecognized CD!\n");
}

TEST(CommandLineTest, CheckTellsASettingsFileOfAnotherLengthAndAShortDriveTable) {
  Board board;
  CheckBoard(board);
  const std::string settings = ReadFile(board.c("CORDVANE.CFG"));
  WriteFile(board.c("CORDVANE.CFG"), settings + std::string(60, ' '));
  WriteFile(board.c("DRIVES.CFG"), " 0 \r\n 0 \r\n 0 \r\n-1 \r\n");
  const std::string drives = std::filesystem::canonical(board.c("..")).string();
  ProcessResult result = RunProgram(CORDVANE_BIN, board.c(), "", {"--check"});
  EXPECT_EQ(WithoutKernelWarnings(result.output),
            "Drive D: (" + drives + "/drive_D, directory) GAMES\n"
            "Group 2: \"Group 2\" -> \"Games (online)\"\n"
            "Group 3: \"Group 3\" -> \"Docs (offline)\"\n"
            "CORDVANE.CFG is 300 bytes, 240 expected: the bytes after the 240th are not read\n"
            "DRIVES.CFG ends after 4 flags, 26 expected: drives E: to Z: read as not enabled\n"
            "Check finished: nothing was written.\n");
}

TEST(CommandLineTest, OtherArgumentsAreIgnored) {
  Board board;
  CheckBoard(board);
  ProcessResult result = RunProgram(CORDVANE_BIN, board.c(), "", {"--frobnicate", "check", "-x"});
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(board.Read("PB/TXT/CORDVANE.ASC").starts_with("D: GAMES     \r\nE: Unrecogniz\r\n"));
}

// The programs' own start-up lines are each one line, however long the
// paths in them, and say which problem it is.
TEST(CommandLineTest, StartUpLinesAreOneLineEach) {
  ScratchDir dir;
  const std::string deep = std::filesystem::canonical(dir.path()).string() + "/" + std::string(60, 'd');
  WriteFile(deep + "/start/dosdevices/.keep", "");
  const std::string gone = deep + "/" + std::string(40, 'g');
  std::filesystem::create_directory_symlink(gone, deep + "/start/dosdevices/c:");
  for (const Program& program : Programs()) {
    ProcessResult result = RunProgram(program.binary, deep + "/start", "q");
    EXPECT_EQ(result.output, "ERROR: the c: entry of dosdevices leads to " + gone + ", which does not exist\n")
        << program.name;
  }
  std::filesystem::remove(deep + "/start/dosdevices/c:");
  std::filesystem::create_directory(deep + "/elsewhere");
  std::filesystem::create_directory_symlink(deep + "/elsewhere", deep + "/start/dosdevices/c:");
  for (const Program& program : Programs()) {
    ProcessResult result = RunProgram(program.binary, deep + "/start", "q");
    EXPECT_EQ(result.output, "ERROR: the start directory " + deep + "/start lies outside drive C: (" + deep +
                                 "/elsewhere) of dosdevices\n")
        << program.name;
  }
}

}  // namespace
}  // namespace cord::test
