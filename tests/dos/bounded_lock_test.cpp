// SPDX-License-Identifier: MIT
#include "dos/bounded_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "kit/memory_fs.h"

namespace cord {
namespace {

// The lock of a file tried while it is free, while another open file holds
// it, and while the host fails the call: taken at once, given up after some
// tries that never wait, refused at once.
TEST(BoundedLockTest, TriesWithoutBlockingForABoundedTime) {
  struct Case {
    const char* name;
    bool held_elsewhere;
    int host_error;  // the call fails with this (0: it does not)
    int answer;
    bool retried;
  };
  const Case cases[] = {
      {"free", false, 0, 0, false},
      {"held by another open file", true, 0, -EWOULDBLOCK, true},
      {"host error", false, EIO, -EIO, false},
  };
  for (const Case& c : cases) {
    MemoryFs fs;
    fs.AddFile("/SCREEN.ANS", "old");
    const int other = fs.Open("/SCREEN.ANS", O_RDONLY);
    if (c.held_elsewhere) {
      ASSERT_EQ(fs.Lock(other, false), 0);
    }
    const int fd = fs.Open("/SCREEN.ANS", O_WRONLY);
    if (c.host_error != 0) fs.FailCall(FsCall::kLock, 1, c.host_error);
    fs.ResetCounts();
    EXPECT_EQ(LockWithin(fs, fd, std::chrono::milliseconds(250)), c.answer) << c.name;
    // MemoryFs answers a waiting lock another file holds with EDEADLK: every
    // try here was one that does not wait.
    EXPECT_EQ(fs.Calls(FsCall::kLock) > 1, c.retried) << c.name;
  }
}

}  // namespace
}  // namespace cord
