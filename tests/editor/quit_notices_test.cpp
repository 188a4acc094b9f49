// SPDX-License-Identifier: MIT
// The editor's notices below the menu: the new board's line fits one row
// however long its directory, and users are named as the password file has them.
#include "editor/quit_notices.h"

#include <gtest/gtest.h>

#include "kit/memory_fs.h"
#include "platform/user_names.h"

namespace cord {
namespace {

TEST(QuitNoticesTest, NewBoardLineFitsOneRowAndKeepsTheDirectorysOwnName) {
  struct Case {
    std::string directory;
    std::string line;
  };
  const std::string deep = "/srv/" + std::string(60, 'd') + "/board/CORDVANE";
  const Case cases[] = {
      {"/srv/bbs/CORDVANE", "New board, set up in /srv/bbs/CORDVANE (no CORDVANE.CFG here yet)"},
      // 32 characters fit whole; one more and the start gives way.
      {"/" + std::string(31, 'x'),
       "New board, set up in /" + std::string(31, 'x') + " (no CORDVANE.CFG here yet)"},
      {"/" + std::string(32, 'x'),
       "New board, set up in ..." + std::string(29, 'x') + " (no CORDVANE.CFG here yet)"},
      {deep,
       "New board, set up in ..." + deep.substr(deep.size() - 29) + " (no CORDVANE.CFG here yet)"},
  };
  for (const Case& c : cases) {
    const std::string line = NewBoardLine(c.directory);
    EXPECT_EQ(line, c.line);
    EXPECT_LE(line.size(), 80u) << line;
  }
}

TEST(QuitNoticesTest, UserNamesComeFromThePasswordFile) {
  MemoryFs fs;
  fs.AddDirectory("/etc");
  fs.AddFile(
      "/etc/passwd",
      "root:x:0:0:root:/root:/bin/bash\n"
      "broken line\n"
      ":x:7:7::/:/bin/sh\n"
      "bbs:x:1001:1001:Sysop,,,:/home/bbs:/bin/bash\n"
      "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin");  // no line end at the end
  EXPECT_EQ(UserName(fs, 0), "root");
  EXPECT_EQ(UserName(fs, 1001), "bbs");
  EXPECT_EQ(UserName(fs, 65534), "nobody");
  EXPECT_EQ(UserName(fs, 100), "user 100");  // "1001" does not count as 100
  EXPECT_EQ(UserName(fs, 7), "user 7");      // a line without a name
  MemoryFs empty;
  EXPECT_EQ(UserName(empty, 0), "user 0");
}

}  // namespace
}  // namespace cord
