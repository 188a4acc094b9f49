// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "base/failure.h"
#include "dos/dos_drives.h"
#include "dos/input_file.h"
#include "dos/open_regular.h"
#include "dos/record_file.h"
#include "kit/files.h"
#include "kit/memory_fs.h"
#include "kit/scratch_dir.h"
#include "platform/posix_fs.h"

namespace cord {
namespace {

using test::ScratchDir;

// What stands at the name, made in memory or on disk the same way.
enum class Stands { kFile, kDirectory, kFifo, kLink, kNothing };

struct KindCase {
  const char* what;
  Stands stands;
  int flags;
  Judged verdict;
};
const KindCase kKindCases[] = {
    {"a regular file, read", Stands::kFile, O_RDONLY, Judged::kOpened},
    {"a regular file, written", Stands::kFile, O_RDWR, Judged::kOpened},
    {"a directory", Stands::kDirectory, O_RDONLY, Judged::kDirectory},
    {"a FIFO, never opened", Stands::kFifo, O_RDONLY, Judged::kSpecial},
    {"a link to a file, never followed", Stands::kLink, O_RDONLY, Judged::kSpecial},
    {"nothing", Stands::kNothing, O_RDONLY, Judged::kMissing},
};

// The kind of what stands at a name decides, in memory and on disk alike;
// nothing but a regular file is opened, and a blocking open gets its
// descriptor's O_NONBLOCK cleared.
TEST(JudgedOpenTest, OnlyARegularFileIsOpened) {
  for (bool on_disk : {false, true}) {
    for (const KindCase& c : kKindCases) {
      SCOPED_TRACE(std::string(c.what) + (on_disk ? " on disk" : " in memory"));
      MemoryFs memory;
      ScratchDir scratch;
      HostFs& fs = on_disk ? RealFs() : static_cast<HostFs&>(memory);
      const std::string base = on_disk ? scratch.path() : "/d";
      const std::string name = base + "/X";
      if (!on_disk) memory.AddDirectory(base);
      switch (c.stands) {
        case Stands::kFile:
          if (on_disk)
            test::WriteFile(name, "bytes");
          else
            memory.AddFile(name, "bytes");
          break;
        case Stands::kDirectory:
          if (on_disk)
            ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
          else
            memory.AddDirectory(name);
          break;
        case Stands::kFifo:
          if (on_disk)
            ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
          else
            memory.AddSpecial(name, S_IFIFO);
          break;
        case Stands::kLink:
          if (on_disk) {
            test::WriteFile(base + "/T", "t");
            ASSERT_EQ(symlink("T", name.c_str()), 0);
          } else {
            memory.AddFile(base + "/T", "t");
            memory.AddLink(name, "T");
          }
          break;
        case Stands::kNothing: break;
      }
      const int dir = fs.Open(base, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(dir, 0);
      const JudgedFile opened = OpenJudged(fs, dir, "X", c.flags | O_CLOEXEC);
      EXPECT_EQ(opened.verdict, c.verdict);
      EXPECT_EQ(opened.fd >= 0, c.verdict == Judged::kOpened);
      if (opened.fd >= 0) {
        if (on_disk) {
          EXPECT_EQ(fcntl(opened.fd, F_GETFL) & O_NONBLOCK, 0);
        }
        EXPECT_EQ(opened.info.size, 5u);
        fs.Close(opened.fd);
      }
      if (!on_disk) {
        EXPECT_EQ(memory.SpecialOpens(), 0);
      }
      fs.Close(dir);
    }
  }
}

// A file swapped between the question of its kind and the open: a FIFO,
// another file, a link. Each is refused; the FIFO is opened only without
// blocking and never read. Where only a listing's kind was seen (no inode),
// another regular file is what the listing showed and is opened.
TEST(JudgedOpenTest, AFileSwappedBeforeTheOpenIsRefused) {
  struct Case {
    const char* what;
    void (*swap)(MemoryFs&);
    Judged listed;  // the verdict where the listing told the kind alone
  };
  const Case cases[] = {
      {"a FIFO",
       [](MemoryFs& fs) {
         fs.Unlink("/d/X");
         fs.AddSpecial("/d/X", S_IFIFO);
       },
       Judged::kNotTheFileSeen},
      {"another file",
       [](MemoryFs& fs) {
         fs.Unlink("/d/X");
         fs.AddFile("/d/X", "other");
       },
       Judged::kOpened},
      {"a link",
       [](MemoryFs& fs) {
         fs.Unlink("/d/X");
         fs.AddFile("/outside", "secret");
         fs.AddLink("/d/X", "/outside");
       },
       Judged::kNotTheFileSeen},
  };
  for (const Case& c : cases) {
    for (const bool kind_only : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (kind_only ? ", kind from a listing" : ""));
      MemoryFs fs;
      fs.AddFile("/d/X", "bytes");
      const int dir = fs.Open("/d", O_RDONLY | O_DIRECTORY);
      FileInfo listed;
      listed.mode = S_IFREG;
      fs.BeforeCall(FsCall::kOpen, 1, [&] { c.swap(fs); });
      const JudgedFile opened =
          OpenJudged(fs, dir, "X", O_RDONLY, Wanted::kRegularFile, kind_only ? &listed : nullptr);
      EXPECT_EQ(opened.verdict, kind_only ? c.listed : Judged::kNotTheFileSeen);
      EXPECT_EQ(opened.fd >= 0, opened.verdict == Judged::kOpened);
      if (opened.fd >= 0) fs.Close(opened.fd);
      EXPECT_EQ(fs.SpecialOpens(), 0);
      EXPECT_EQ(fs.OpenFiles(), 0);
    }
  }
}

// A child process that holds a lease (`kind` F_RDLCK or F_WRLCK) on `path`
// and ignores the kernel's call to give it up, until it is killed.
class LeaseHolder {
 public:
  LeaseHolder(const std::string& path, int kind) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      signal(SIGIO, SIG_IGN);  // the lease-break signal, ignored
      const int fd = open(path.c_str(), O_RDONLY);
      char answer = fd >= 0 && fcntl(fd, F_SETLEASE, kind) == 0 ? 'y' : 'n';
      if (write(ready[1], &answer, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char answer = 'n';
    held_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
  }
  ~LeaseHolder() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

// Another program's read lease on a file the run writes: the open never
// waits on it, tries again for the bounded wait (2 s, as a lock), then is
// busy; reading is not held up; once the holder is gone, the file opens.
TEST(JudgedOpenTest, AnotherProgramsLeaseIsBusyForTheBoundedWaitOnly) {
  ScratchDir scratch;
  test::WriteFile(scratch / "FGROUPS.PB", std::string(400, 'g'));
  auto holder = std::make_unique<LeaseHolder>(scratch / "FGROUPS.PB", F_RDLCK);
  if (!holder->held()) GTEST_SKIP() << "no read lease could be taken here (leases off?)";
  HostFs& fs = RealFs();
  const int dir = fs.Open(scratch.path(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);

  const JudgedFile read = OpenJudged(fs, dir, "FGROUPS.PB", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(read.verdict, Judged::kOpened) << "a read lease lets readers in";
  fs.Close(read.fd);

  const auto start = std::chrono::steady_clock::now();
  const JudgedFile written = OpenJudgedWithin(fs, dir, "FGROUPS.PB", O_RDWR | O_CLOEXEC);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(written.verdict, Judged::kBusy);
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_LT(waited, std::chrono::milliseconds(4000));

  // The record file a run opens so: failure 70, the detail naming the file.
  {
    std::string error;
    std::optional<DosDrives> drives = DosDrives::Open(fs, scratch.path(), &error);
    ASSERT_TRUE(drives) << error;
    try {
      RecordFile groups(*drives, "FGROUPS.PB", 400, /*create=*/false);
      ADD_FAILURE() << "opened a file another program's lease holds";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), kPermissionDenied);
      EXPECT_NE(failure.detail().find("FGROUPS.PB"), std::string::npos) << failure.detail();
      EXPECT_NE(failure.detail().find("lease"), std::string::npos) << failure.detail();
    }
  }

  holder.reset();
  const JudgedFile free = OpenJudgedWithin(fs, dir, "FGROUPS.PB", O_RDWR | O_CLOEXEC);
  EXPECT_EQ(free.verdict, Judged::kOpened);
  fs.Close(free.fd);
  fs.Close(dir);
}

// A template under another program's write lease: reading it waits out the
// bounded time, then stops with 70 naming the file, instead of the kernel's
// lease-break time (45 s by default).
TEST(JudgedOpenTest, ATemplateUnderAWriteLeaseIsBusyForTheBoundedWaitOnly) {
  ScratchDir scratch;
  test::WriteFile(scratch / "CORDVANE.ANS", "template");
  LeaseHolder holder(scratch / "CORDVANE.ANS", F_WRLCK);
  if (!holder.held()) GTEST_SKIP() << "no write lease could be taken here (leases off?)";
  std::string error;
  std::optional<DosDrives> drives = DosDrives::Open(RealFs(), scratch.path(), &error);
  ASSERT_TRUE(drives) << error;
  const auto start = std::chrono::steady_clock::now();
  try {
    InputFile ansi(*drives, "CORDVANE.ANS");
    ADD_FAILURE() << "read a file another program's lease holds";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kPermissionDenied);
    EXPECT_NE(failure.detail().find("CORDVANE.ANS"), std::string::npos) << failure.detail();
    EXPECT_NE(failure.detail().find("lease"), std::string::npos) << failure.detail();
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_LT(waited, std::chrono::milliseconds(4000));
}

}  // namespace
}  // namespace cord
