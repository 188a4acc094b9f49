// cordcfg on a real terminal: run in tmux at 80 x 25, driven by keys, with
// the captured screen and its colours compared with the expected rows.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "editor/menu_rows.h"
#include "kit/files.h"
#include "kit/process.h"
#include "kit/scratch_dir.h"
#include "tmux_support.h"

namespace cord::test {
namespace {

#ifdef CORDCFG_BIN

// The pane's rows 1 to n, trailing blanks dropped.
std::vector<std::string> Lines(const std::string& capture, std::size_t n) {
  std::vector<std::string> lines;
  std::istringstream in(capture);
  for (std::string line; lines.size() < n && std::getline(in, line);) lines.push_back(line);
  while (lines.size() < n) lines.emplace_back();
  return lines;
}

// Processor ticks a process has used so far.
long CpuTicks(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return utime + stime;
}

class CordcfgTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
  // Starts the editor in `directory`.
  std::unique_ptr<TmuxSession> Start(const std::string& directory) {
    auto session = std::make_unique<TmuxSession>("cd '" + directory + "' && exec " + CORDCFG_BIN);
    EXPECT_TRUE(session->started());
    EXPECT_TRUE(session->WaitFor("Select:"));
    return session;
  }
  ScratchDir dir_;
};

const std::vector<std::string> kMenu = FreshMenuRows("α");

TEST_F(CordcfgTmuxTest, MainMenuOfAFirstStartIsGreyOnBlack) {
  auto session = Start(dir_.path());
  EXPECT_EQ(Lines(session->Capture(), 13), kMenu);
  PaneScreen screen = session->CaptureScreen();
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const PaneCell& cell = screen.cell(row, column);
      if (cell.text == " ") {
        EXPECT_EQ(cell.bg, 0) << row << "," << column;  // never the terminal's default
      } else {
        EXPECT_EQ(cell.fg, 7) << row << "," << column;
        EXPECT_EQ(cell.bg, 0) << row << "," << column;
      }
    }
  }
  EXPECT_FALSE(session->Cursor().visible);
  session->SendText("q");
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "CORDVANE.CFG"), 240u);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "DISCS.DAT"), 9760u);
}

TEST_F(CordcfgTmuxTest, TogglerShowsEnabledLettersBrightAndIdles) {
  auto session = Start(dir_.path());
  session->SendText("d");
  ASSERT_TRUE(session->WaitFor("Type Letter to Toggle, ESC when done"));
  session->SendText("c");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<std::string> lines = Lines(session->Capture(), 17);
  EXPECT_EQ(lines[13], " CD Drives: ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(lines[15], "Type Letter to Toggle, ESC when done");
  PaneScreen screen = session->CaptureScreen();
  for (int column = 13; column <= 38; ++column) {
    int expected = column == 15 ? 15 : 7;  // C is bright white, the others grey
    EXPECT_EQ(screen.cell(14, column).fg, expected) << column;
  }
  // Waiting for keys in the toggler costs next to no processor time.
  int pid = session->Pid();
  ASSERT_GT(pid, 0);
  long before = CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  long used = CpuTicks(pid) - before;
  long ticks_per_second = sysconf(_SC_CLK_TCK);
  EXPECT_LT(static_cast<double>(used), 0.02 * 3 * static_cast<double>(ticks_per_second))
      << used << " ticks in 3 s";

  // A key sent within the Esc delay would make Alt with that key.
  session->SendKeys({"Escape"});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(session->WaitFor("<E>dit Disc Information"));
  screen = session->CaptureScreen();
  EXPECT_EQ(screen.cell(7, 26).fg, 15);  // C in the menu's list
  session->SendText("q");
  EXPECT_EQ(session->WaitForExit(), 0);
  std::string table = ReadFile(dir_ / "DRIVES.CFG");
  EXPECT_EQ(table.substr(0, 15), " 0 \r\n 0 \r\n-1 \r\n");
}

TEST_F(CordcfgTmuxTest, DiscEditorTakesAGroupNumberAndAName) {
  auto session = Start(dir_.path());
  session->SendText("e");
  ASSERT_TRUE(session->WaitFor("Edit CD Information"));
  EXPECT_EQ(Lines(session->Capture(), 13),
            (std::vector<std::string>{" Edit CD Information -  1 /40", "", "<G>roup Number:  0",
                                      "<O>nline Group Name:", "O<f>fline Group Name:", "<C>D Name:",
                                      "<U>nique File Name:", "", "<N>ext entry", "", "<R>eturn", "",
                                      "Select:"}));
  session->SendText("g");
  ASSERT_TRUE(session->WaitFor("Group number in ProBoard:"));
  EXPECT_TRUE(session->Cursor().visible);
  session->SendText("2.5");
  session->SendKeys({"Enter"});
  ASSERT_TRUE(session->WaitFor("<G>roup Number:  2.5"));
  session->SendText("c");
  ASSERT_TRUE(session->WaitFor("CD name for ANSI/ASCII screen:"));
  session->SendText("Games, CD");
  session->SendKeys({"Enter"});
  ASSERT_TRUE(session->WaitFor("Redo from start"));
  session->SendText("\"Games, CD\"");
  session->SendKeys({"Enter"});
  ASSERT_TRUE(session->WaitFor("<C>D Name: Games, CD"));
  session->SendText("n");
  ASSERT_TRUE(session->WaitFor("<P>rev entry"));
  EXPECT_EQ(Lines(session->Capture(), 1)[0], " Edit CD Information -  2 /40");
  session->SendText("rq");
  EXPECT_EQ(session->WaitForExit(), 0);
  std::string catalogue = ReadFile(dir_ / "DISCS.DAT");
  EXPECT_EQ(catalogue.substr(0, 4), std::string("\x00\x00\x20\x40", 4));
  EXPECT_EQ(catalogue.substr(164, 9), "Games, CD");
}

TEST_F(CordcfgTmuxTest, FirstSetupFeedsTheUpdaterOnTheExampleBoard) {
  std::filesystem::copy(std::string(CORD_SOURCE_DIR) + "/examples/board", dir_.path(),
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::copy_symlinks);
  mkdir((dir_ / "cdrom3").c_str(), 0755);
  std::string program_dir = dir_ / "c/CORDVANE";
  std::filesystem::remove(program_dir + "/CORDVANE.CFG");
  std::filesystem::remove(program_dir + "/DRIVES.CFG");
  std::string catalogue = ReadFile(program_dir + "/DISCS.DAT");

  auto session = Start(program_dir);
  for (const char* keys : {"cc:\\cordvane", "pc:\\pb", "tc:\\pb\\txt"}) {
    session->SendText(keys);
    session->SendKeys({"Enter"});
    ASSERT_TRUE(session->WaitFor("Select:"));
  }
  session->SendText("d");
  ASSERT_TRUE(session->WaitFor("Type Letter"));
  session->SendText("def");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  session->SendKeys({"Escape"});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(session->WaitFor("<T>extfiles Directory: C:\\PB\\TXT\\"));
  session->SendText("q");
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(ReadFile(program_dir + "/DISCS.DAT"), catalogue);

  ProcessResult result = RunProgram(CORDVANE_BIN, program_dir);
  EXPECT_EQ(result.output, "");
  std::string ascii = ReadFile(dir_ / "c/PB/TXT/CORDVANE.ASC");
  EXPECT_NE(ascii.find("Drive D:  Ultimate Shareware Games"), std::string::npos) << ascii;
  EXPECT_EQ(ReadFile(dir_ / "c/PB/FGROUPS.PB").substr(200, 28), "Shareware Games CD  [online]");
}

// A terminal that cannot address the cursor (TERM=dumb, or no TERM at all)
// gets the plain stream: the menu shows at once, as it is written, without a
// control sequence, and keys work as on the full screen.
TEST_F(CordcfgTmuxTest, TerminalWithoutCursorAddressingGetsTheMenuAsText) {
  struct Case {
    const char* name;
    const char* term;    // TERM for the pane
    const char* prefix;  // before the program on the command line
  };
  const Case cases[] = {{"dumb", "dumb", ""}, {"unset", "dumb", "env -u TERM "}};
  for (const Case& c : cases) {
    ScratchDir dir;
    TmuxSession session("cd '" + dir.path() + "' && exec " + c.prefix + CORDCFG_BIN, c.term);
    ASSERT_TRUE(session.started());
    session.RecordOutput();
    ASSERT_TRUE(session.WaitFor("Select:")) << c.name << ":\n" << session.Capture();
    EXPECT_EQ(Lines(session.Capture(), 13), kMenu) << c.name;
    session.SendText("tc:\\txt");
    session.SendKeys({"Enter"});
    ASSERT_TRUE(session.WaitFor("<T>extfiles Directory: C:\\TXT\\")) << c.name << ":\n" << session.Capture();
    session.SendText("q");
    ASSERT_EQ(session.WaitForExit(), 0) << c.name;
    EXPECT_EQ(session.RecordedOutput().find('\x1b'), std::string::npos) << c.name;
    EXPECT_EQ(ReadFile(dir / "CORDVANE.CFG").substr(0, 7), "C:\\TXT\\") << c.name;
  }
}

#endif  // CORDCFG_BIN

}  // namespace
}  // namespace cord::test
