// SPDX-License-Identifier: MIT
// The terminfo reader against the terminal library's own reading: for every
// entry installed on this machine, the clear sequence and cursor addressing
// are what tput (ncurses) finds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <set>
#include <string>

#include "kit/files.h"
#include "platform/posix_fs.h"
#include "platform/terminfo.h"

namespace cord {
namespace {

// Standard output and exit status of a shell command.
std::pair<std::string, int> Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {"", -1};
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  int status = pclose(pipe);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(TerminfoSystemTest, EveryInstalledEntryReadsAsTputReadsIt) {
  if (Shell("command -v tput").second != 0) GTEST_SKIP() << "tput is not installed";
  std::set<std::string> names;
  for (const char* directory : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    if (!test::FileExists(directory)) continue;
    for (const std::string& folder : test::ListDir(directory)) {
      const std::string path = std::string(directory) + "/" + folder;
      struct stat info;
      if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
      for (const std::string& name : test::ListDir(std::string(directory) + "/" + folder))
        names.insert(name);
    }
  }
  if (names.empty()) GTEST_SKIP() << "no terminfo entries installed";
  int compared = 0;
  for (const std::string& name : names) {
    std::optional<TerminalType> type =
        LookUpTerminal(RealFs(), name, {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"});
    ASSERT_TRUE(type) << name;
    // -x: the clear alone, without tput's own clearing of the scrollback.
    auto [clear, clear_status] = Shell("tput -x -T '" + name + "' clear");
    EXPECT_EQ(type->clear, clear_status == 0 ? clear : "") << name;
    auto [cup, cup_status] = Shell("tput -T '" + name + "' cup 0 0");
    EXPECT_EQ(type->cursor_addressing, cup_status == 0) << name;
    ++compared;
  }
  EXPECT_GE(compared, 1);
  std::printf("terminfo entries compared with tput: %d\n", compared);
}

}  // namespace
}  // namespace cord
