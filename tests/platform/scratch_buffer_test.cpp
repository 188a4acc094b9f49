// SPDX-License-Identifier: MIT
#include "platform/scratch_buffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "kit/files.h"
#include "kit/scratch_dir.h"
#include "platform/posix_fs.h"

namespace cord {
namespace {

// One reader at a time holds the shared block; another gets a block of its
// own, until the shared one is let go.
TEST(ScratchBufferTest, OneLeaseAtATimeHoldsTheSharedBlock) {
  const char* first = nullptr;
  {
    ScratchLease lease;
    ASSERT_TRUE(lease.shared());
    first = lease.data();
    ScratchLease inner;
    EXPECT_FALSE(inner.shared());
    ASSERT_NE(inner.data(), nullptr);
    EXPECT_NE(inner.data(), first);
    inner.data()[ScratchLease::kSize - 1] = 'x';  // all of it its own
  }
  ScratchLease again;
  ASSERT_TRUE(again.shared());
  EXPECT_EQ(again.data(), first);
}

// A listing made while the block is held (the editor's live check lists
// while the main thread compares a file) lists every name all the same, over
// several reads of the directory.
TEST(ScratchBufferTest, AListingWhileTheBlockIsHeldListsEverything) {
  test::ScratchDir scratch;
  std::set<std::string> made;
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "a-rather-long-file-name-number-" + std::to_string(i);
    test::WriteFile(scratch / name, "");
    made.insert(name);
  }
  HostFs& fs = RealFs();
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "block held" : "block free");
    std::optional<ScratchLease> holder;
    if (held) {
      holder.emplace();
      ASSERT_TRUE(holder->shared());
    }
    const int fd = fs.Open(scratch.path(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::set<std::string> listed;
    EXPECT_EQ(fs.ListDirectoryNames(fd, [&](std::string_view name,
                                            unsigned char) { listed.insert(std::string(name)); }),
              0);
    fs.Close(fd);
    EXPECT_EQ(listed, made);
  }
}

}  // namespace
}  // namespace cord
