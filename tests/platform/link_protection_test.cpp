// SPDX-License-Identifier: MIT
#include "platform/link_protection.h"

#include <gtest/gtest.h>

#include "kit/memory_fs.h"

namespace cord {
namespace {

// Plants the two kernel settings as /proc files and checks which names UnprotectedLinks returns,
// hard links before symbolic ones.
TEST(LinkProtectionTest, RootIsToldOfEachProtectionThatIsOff) {
  struct Case {
    uid_t user;
    const char* hardlinks;
    const char* symlinks;
    std::vector<std::string> off;
  };
  // Only "0" counts as off: "2" passes as protected.
  const Case cases[] = {
      {0, "1\n", "1\n", {}},
      {0, "0\n", "1\n", {"fs.protected_hardlinks"}},
      {0, "0\n", "0\n", {"fs.protected_hardlinks", "fs.protected_symlinks"}},
      {0, "2\n", "1\n", {}},
      {1000, "0\n", "0\n", {}},  // another user's run trusts only its own links
  };
  for (const Case& c : cases) {
    MemoryFs fs;
    fs.AddFile("/proc/sys/fs/protected_hardlinks", c.hardlinks);
    fs.AddFile("/proc/sys/fs/protected_symlinks", c.symlinks);
    fs.SetUser(c.user, c.user);
    EXPECT_EQ(UnprotectedLinks(fs), c.off) << c.hardlinks << c.symlinks << c.user;
  }
  // With no /proc files there is nothing to tell, even for root: a setting that cannot be read is
  // not reported as off.
  MemoryFs without_proc;
  without_proc.SetUser(0, 0);
  EXPECT_TRUE(UnprotectedLinks(without_proc).empty());
}

}  // namespace
}  // namespace cord
