// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "base/failure.h"
#include "dos/dos_drives.h"
#include "kit/memory_fs.h"

namespace cord {
namespace {

// A name asked as a link and read back as none (readlink's EINVAL): it
// changed while it was asked, and says so; it is never "Bad file name" (64).
TEST(ChangedNameTest, ALinkReadBackAsNoLinkIsAChangedName) {
  struct Case {
    const char* what;
    Access access;
    int failure;
  };
  const Case cases[] = {
      {"read: a name not there", Access::kRead, 0},
      {"written: refused, with what happened", Access::kWrite, kPathFileAccessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFs fs;
    fs.AddFile("/c/CV/REAL.ASC", "real");
    fs.AddLink("/c/CV/SCREEN.ASC", "REAL.ASC");
    std::string error;
    std::optional<DosDrives> drives = DosDrives::Open(fs, "/c/CV", &error);
    ASSERT_TRUE(drives) << error;
    fs.BeforeCall(FsCall::kReadLink, 1, [&] {
      fs.Unlink("/c/CV/SCREEN.ASC");
      fs.AddFile("/c/CV/SCREEN.ASC", "planted");
    });
    int failure = 0;
    std::string detail;
    try {
      ResolvedName host = drives->Resolve("SCREEN.ASC", c.access);
      EXPECT_FALSE(host.exists);
    } catch (const Failure& f) {
      failure = f.number();
      detail = f.detail();
    }
    EXPECT_EQ(failure, c.failure);
    EXPECT_NE(failure, kBadFileName);
    if (c.failure != 0) {
      EXPECT_EQ(detail,
                "C:\\SCREEN.ASC changed while it was asked (a link, then no link): not followed");
    }
  }
}

}  // namespace
}  // namespace cord
