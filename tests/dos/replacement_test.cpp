// SPDX-License-Identifier: MIT
// Replacing a file over the in-memory file system, as a user whom permission
// bits stop: unnamed and named new files, a protected file refused, a
// directory that takes no new name rewritten in place, failures at each call
// of a commit, and the leftovers of killed runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "base/failure.h"
#include "dos/probed_file.h"
#include "dos/replacement_directory.h"
#include "dos/replacement_file.h"
#include "kit/memory_fs.h"

namespace cord {
namespace {

using Names = std::vector<std::string>;

// The failure `action` raises: its number and detail; 0 when none.
struct Raised {
  int number = 0;
  std::string detail;
};
Raised RaisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return {failure.number(), failure.detail()};
  }
  return {};
}

// Drive C: is /c, holding DATA.TXT ("old bytes"), as user 1000 with /tmp there.
class ReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs_.AddFile("/c/DATA.TXT", "old bytes", 0640);
    fs_.AddDirectory("/tmp", 01777);
    fs_.SetCurrentDirectory("/c");
  }
  DosDrives& drives() {
    if (!drives_) {
      std::string error;
      drives_ = DosDrives::Open(fs_, "/c", &error);
      EXPECT_TRUE(drives_) << error;
    }
    return *drives_;
  }
  // Replaces DATA.TXT with `bytes`, committing unless told not to.
  void Replace(const std::string& bytes, bool commit = true) {
    ReplacementFile file(drives(), "DATA.TXT");
    file.Write(bytes);
    if (commit) file.Commit();
  }
  ino_t Inode(const std::string& path) {
    FileInfo info;
    EXPECT_EQ(fs_.LinkStat(path, &info), 0) << path;
    return info.inode;
  }

  MemoryFs fs_;
  std::optional<DosDrives> drives_;
};

TEST_F(ReplacementTest, UnnamedNewFileHasNoNameUntilCommitted) {
  {
    ReplacementFile file(drives(), "DATA.TXT");
    file.Write(std::string(40000, 'n'));
    file.Finish();
    EXPECT_EQ(fs_.List("/c"), Names{"DATA.TXT"});
    EXPECT_EQ(fs_.Contents("/c/DATA.TXT"), "old bytes");
    file.Commit();
  }
  EXPECT_EQ(fs_.List("/c"), Names{"DATA.TXT"});
  EXPECT_EQ(fs_.Contents("/c/DATA.TXT"), std::string(40000, 'n'));
  FileInfo info;
  ASSERT_EQ(fs_.Stat("/c/DATA.TXT", &info), 0);
  EXPECT_EQ(info.mode & 07777, 0640u);
  EXPECT_EQ(fs_.Calls(FsCall::kLink), 1);
  EXPECT_EQ(fs_.OpenFiles(), 0);

  Replace("not kept", /*commit=*/false);
  EXPECT_EQ(fs_.List("/c"), Names{"DATA.TXT"});
  EXPECT_EQ(fs_.Contents("/c/DATA.TXT"), std::string(40000, 'n'));
  EXPECT_EQ(fs_.OpenFiles(), 0);
}

TEST_F(ReplacementTest, NewFileTakesTheOldModeAndOwnerOrTheUmasksMode) {
  struct Case {
    const char* name;
    std::optional<mode_t> old_mode;  // none: there is no old file
    uid_t old_owner;
    mode_t umask;
    mode_t mode;  // of the new file
  };
  const Case cases[] = {
      {"0640, the umask lets it through", 0640, 0, 022, 0640},
      {"0666, the umask would take bits", 0666, 0, 022, 0666},
      {"setgid 02664", 02664, 0, 002, 02664},
      {"0604 of another user", 0604, 1001, 022, 0604},
      {"no old file, umask 027", std::nullopt, 0, 027, 0640},
  };
  fs_.SetUser(0, 0);
  for (const Case& c : cases) {
    if (c.old_mode) {
      fs_.AddFile("/c/DATA.TXT", "old bytes", *c.old_mode);
      fs_.SetOwner("/c/DATA.TXT", c.old_owner, c.old_owner);
    } else {
      fs_.Unlink("/c/DATA.TXT");
    }
    fs_.SetUmask(c.umask);
    Replace("new");
    FileInfo info;
    ASSERT_EQ(fs_.Stat("/c/DATA.TXT", &info), 0) << c.name;
    EXPECT_EQ(fs_.Contents("/c/DATA.TXT"), "new") << c.name;
    EXPECT_EQ(info.mode & 07777, c.mode) << c.name;
    EXPECT_EQ(info.owner, c.old_owner) << c.name;
  }
}

TEST_F(ReplacementTest, FilesBegunInOneDirectoryListItOnceAndSyncItOnceWhenAllAreDone) {
  fs_.AddFile("/c/OTHER.TXT", "other");
  fs_.SetClock(1'800'000'000 - 3600);
  fs_.AddFile("/c/.OTHER.TXT.cordvane-Old12345", "left");
  fs_.SetClock(1'800'000'000);
  // A lookup lists the directory first; the leftovers are found in that listing.
  EXPECT_EQ(TryOpenAndClose(drives(), "MISSING.TXT"), kFileNotFound);
  ASSERT_EQ(fs_.Calls(FsCall::kListDirectory), 1);
  fs_.ResetCounts();
  {
    ReplacementDirectories shared;  // the files of one run
    ReplacementFile first(drives(), "DATA.TXT");
    ReplacementFile second(drives(), "OTHER.TXT");
    EXPECT_EQ(fs_.Calls(FsCall::kListDirectory), 0);
    EXPECT_FALSE(fs_.Exists("/c/.OTHER.TXT.cordvane-Old12345"));
    first.Write("1");
    second.Write("2");
    first.Commit();
    EXPECT_EQ(fs_.Calls(FsCall::kWriteSynced), 1) << "the first file's data, lasting as written";
    EXPECT_EQ(fs_.Calls(FsCall::kSync), 0) << "no directory while a file begun there is open";
    second.Commit();
    EXPECT_EQ(fs_.Calls(FsCall::kWriteSynced), 2);
    EXPECT_EQ(fs_.Calls(FsCall::kSync), 1) << "the directory once";
  }
  EXPECT_EQ(fs_.Contents("/c/DATA.TXT"), "1");
  EXPECT_EQ(fs_.Contents("/c/OTHER.TXT"), "2");
  EXPECT_EQ(fs_.OpenFiles(), 0);

  // Not listed yet: listed once, through the descriptor then synced. A file
  // dropped uncommitted lets the directory be synced for the one committed.
  fs_.ResetCounts();
  {
    ReplacementDirectories shared;
    ReplacementFile first(drives(), "DATA.TXT");
    {
      ReplacementFile second(drives(), "OTHER.TXT");
      EXPECT_EQ(fs_.Calls(FsCall::kListDirectory), 1);
      first.Write("3");
      first.Commit();
      EXPECT_EQ(fs_.Calls(FsCall::kSync), 0);
    }
    EXPECT_EQ(fs_.Calls(FsCall::kSync), 1);
    EXPECT_EQ(fs_.Calls(FsCall::kOpen), 3) << "two new files and the directory";
  }
  EXPECT_EQ(fs_.Contents("/c/DATA.TXT"), "3");
  EXPECT_EQ(fs_.Contents("/c/OTHER.TXT"), "2");
  EXPECT_EQ(fs_.List("/c"), (Names{"DATA.TXT", "OTHER.TXT"}));
  EXPECT_EQ(fs_.OpenFiles(), 0);
}

TEST_F(ReplacementTest, WithoutUnnamedFilesTheNewFileIsNamedBeside) {
  struct Case {
    const char* name;
    FsCall call;  // failed once with `error`, so that no unnamed file is had
    int error;
  };
  const Case cases[] = {
      {"no O_TMPFILE (vfat, CIFS, NFS)", FsCall::kCreate, EOPNOTSUPP},
      {"an old kernel", FsCall::kCreate, EISDIR},
  };
  for (const Case& c : cases) {
    for (bool commit : {true, false}) {
      fs_.FailCall(c.call, 1, c.error);
      {
        ReplacementFile file(drives(), "DATA.TXT");
        file.Write("new");
        Names names = fs_.List("/c");
        ASSERT_EQ(names.size(), 2u) << c.name;
        EXPECT_EQ(names[0].substr(0, 19), ".DATA.TXT.cordvane-") << c.name;
        EXPECT_EQ(names[0].size(), 27u) << c.name;
        if (commit) file.Commit();
      }
      EXPECT_EQ(fs_.List("/c"), Names{"DATA.TXT"}) << c.name;
      EXPECT_EQ(fs_.Contents("/c/DATA.TXT"), commit ? "new" : "old bytes") << c.name;
      EXPECT_EQ(fs_.OpenFiles(), 0) << c.name;
      fs_.AddFile("/c/DATA.TXT", "old bytes", 0640);
    }
  }
}

TEST_F(ReplacementTest, ProtectedFileIsRefusedAsAnInPlaceWriteWouldBe) {
  struct Case {
    const char* name;
    mode_t mode;
    uid_t user;
    int failure;  // 0: replaced
  };
  const Case cases[] = {
      {"0444, the owner", 0444, 1000, kPathFileAccessError},
      {"0644 of another user", 0644, 1001, kPathFileAccessError},
      {"0664 of the group", 0664, 1001, 0},
      {"0444 as root", 0444, 0, 0},
  };
  for (const Case& c : cases) {
    fs_.AddFile("/c/DATA.TXT", "old bytes", c.mode);
    fs_.SetUser(c.user, 1000);
    fs_.ResetCounts();
    Raised raised = RaisedBy([&] { Replace("new"); });
    fs_.SetUser(1000, 1000);
    EXPECT_EQ(raised.number, c.failure) << c.name;
    EXPECT_EQ(fs_.Contents("/c/DATA.TXT"), c.failure != 0 ? "old bytes" : "new") << c.name;
    if (c.failure != 0) {
      EXPECT_NE(raised.detail.find("/c/DATA.TXT"), std::string::npos)
          << c.name << ": " << raised.detail;
      EXPECT_EQ(fs_.Calls(FsCall::kCreate) + fs_.Calls(FsCall::kCreateTemporary), 0) << c.name;
    }
    EXPECT_EQ(fs_.List("/c"), Names{"DATA.TXT"}) << c.name;
    EXPECT_EQ(fs_.OpenFiles(), 0) << c.name;
  }
  // A read-only medium is failure 70 before anything is made.
  fs_.MakeReadOnly(true);
  EXPECT_EQ(RaisedBy([&] { Replace("new"); }).number, kPermissionDenied);
  fs_.MakeReadOnly(false);
}

TEST_F(ReplacementTest, DirectoryThatTakesNoNewNameGetsItsFileRewrittenInPlace) {
  fs_.AddDirectory("/c", 0555);
  const ino_t inode = Inode("/c/DATA.TXT");
  for (const std::string& bytes :
       {std::string("longer new bytes"), std::string("short"), std::string()}) {
    {
      const std::string before = fs_.Contents("/c/DATA.TXT").value();
      ReplacementFile file(drives(), "DATA.TXT");
      EXPECT_TRUE(file.in_place());
      file.Write(bytes);
      file.Finish();
      EXPECT_EQ(fs_.Contents("/c/DATA.TXT"), before) << "prepared elsewhere: the file is as it was";
      EXPECT_EQ(fs_.List("/tmp"), Names{});
      file.Commit();
    }
    EXPECT_EQ(fs_.Contents("/c/DATA.TXT"), bytes);
    EXPECT_EQ(Inode("/c/DATA.TXT"), inode);
    EXPECT_EQ(fs_.List("/c"), Names{"DATA.TXT"});
    EXPECT_EQ(fs_.OpenFiles(), 0);
  }
  // A name the directory does not have cannot be made, and nowhere to
  // prepare the content is as if the directory had refused it.
  EXPECT_EQ(RaisedBy([&] { ReplacementFile file(drives(), "NEW.TXT"); }).number,
            kPathFileAccessError);
  fs_.AddDirectory("/tmp", 0555);
  EXPECT_EQ(RaisedBy([&] { Replace("new"); }).number, kPathFileAccessError);
  EXPECT_EQ(fs_.Contents("/c/DATA.TXT"), "");
  EXPECT_EQ(fs_.OpenFiles(), 0);
}

TEST_F(ReplacementTest, InPlaceRewriteThatCannotGrowTheFileKeepsItsOldBytes) {
  fs_.AddDirectory("/c", 0555);
  // The part beyond the old end is written first, so a full disk meets it
  // before a byte of the old file has changed; the head is one write more.
  for (int nth : {1, 2}) {
    fs_.AddFile("/c/DATA.TXT", "old bytes", 0640);
    ReplacementFile file(drives(), "DATA.TXT");
    file.Write("NEW BYTES, and longer now");
    file.Finish();
    fs_.FailCall(FsCall::kWriteAt, nth, ENOSPC);
    EXPECT_EQ(RaisedBy([&] { file.Commit(); }).number, kDiskFull) << nth;
    EXPECT_EQ(fs_.Contents("/c/DATA.TXT"), "old bytes") << nth;
    EXPECT_EQ(fs_.OpenFiles(), 1) << "only the prepared content, until the object goes";
  }
}

TEST_F(ReplacementTest, FailureAtEachCallOfACommitKeepsTheOldFileAndLeavesNothing) {
  struct Case {
    FsCall call;
    int error;
    int failure;
    mode_t umask = 022;  // 077 takes a bit of the old 0640: the mode is set once written
  };
  const Case cases[] = {
      {FsCall::kWriteSynced, EIO, kDeviceIoError},     {FsCall::kWriteSynced, ENOSPC, kDiskFull},
      {FsCall::kChangeMode, EIO, kDeviceIoError, 077}, {FsCall::kLink, ENOSPC, kDiskFull},
      {FsCall::kRename, EIO, kDeviceIoError},
  };
  for (const Case& c : cases) {
    fs_.SetUmask(c.umask);
    fs_.FailCall(c.call, 1, c.error);
    EXPECT_EQ(RaisedBy([&] { Replace("new"); }).number, c.failure) << static_cast<int>(c.call);
    EXPECT_EQ(fs_.Contents("/c/DATA.TXT"), "old bytes") << static_cast<int>(c.call);
    EXPECT_EQ(fs_.List("/c"), Names{"DATA.TXT"}) << static_cast<int>(c.call);
    EXPECT_EQ(fs_.OpenFiles(), 0) << static_cast<int>(c.call);
  }
}

// A new target is asked of the host once: its exact spelling misses, its
// directory is listed, and neither the name nor its permissions are asked
// again.
TEST_F(ReplacementTest, NewTargetIsAskedOfTheHostOnce) {
  fs_.ResetCounts();
  {
    ReplacementFile file(drives(), "NEW.TXT");
    file.FinishWith("new");
    file.Commit();
  }
  EXPECT_EQ(fs_.Contents("/c/NEW.TXT"), "new");
  EXPECT_EQ(fs_.Calls(FsCall::kLinkStat), 1);
  EXPECT_EQ(fs_.Calls(FsCall::kListDirectory), 1);
  EXPECT_EQ(fs_.Calls(FsCall::kAccess), 0);
}

// Begun when written, a new content that is the old file's byte for byte
// leaves the old file as it is and makes nothing; the old file is read only
// when it is as long as the content, and not when the caller knows the
// content changed; a large one piece by piece (64 KB, the block the run's
// short reads share), to its first difference.
TEST_F(ReplacementTest, BegunWhenWrittenAnUnchangedContentLeavesTheOldFile) {
  const std::string large(1 << 20, 'x');
  const std::string other_first = "y" + large.substr(1);
  const std::string other_last = large.substr(1) + "y";
  struct Case {
    const char* name;
    std::optional<std::string> old;  // none: no old file
    std::string content;
    bool replaced;
    int reads;                     // of the old file
    bool known_to_change = false;  // ExpectChange
  };
  const Case cases[] = {
      {"the same bytes", "old bytes", "old bytes", false, 1},
      {"as long, other bytes", "old bytes", "new bytes", true, 1},
      {"another length", "old bytes", "longer new bytes", true, 0},
      {"no old file", std::nullopt, "new", true, 0},
      // Sixteen pieces, and the read at the end that finds nothing more.
      {"1 MB, the same bytes", large, large, false, 17},
      {"1 MB, the first byte other", large, other_first, true, 1},
      {"1 MB, the last byte other", large, other_last, true, 16},
      {"the same bytes, known to change", "old bytes", "old bytes", true, 0, true},
  };
  for (const Case& c : cases) {
    fs_.Unlink("/c/DATA.TXT");
    if (c.old) fs_.AddFile("/c/DATA.TXT", *c.old, 0640);
    const ino_t before = c.old ? Inode("/c/DATA.TXT") : 0;
    drives().Directory("/c").Changed();
    fs_.ResetCounts();
    {
      ReplacementFile file(drives(), "DATA.TXT", ReplacementFile::Begin::kWhenWritten);
      EXPECT_EQ(fs_.Calls(FsCall::kCreate), 0) << c.name << ": nothing made before the content";
      if (c.known_to_change) file.ExpectChange();
      file.FinishWith(c.content);
      file.Commit();
    }
    EXPECT_EQ(fs_.Contents("/c/DATA.TXT"), c.content) << c.name;
    EXPECT_EQ(!c.old || Inode("/c/DATA.TXT") != before, c.replaced) << c.name;
    EXPECT_EQ(fs_.Calls(FsCall::kCreate), c.replaced ? 1 : 0) << c.name;
    EXPECT_EQ(fs_.Calls(FsCall::kReadAt), c.reads) << c.name;
    EXPECT_EQ(fs_.List("/c"), Names{"DATA.TXT"}) << c.name;
    EXPECT_EQ(fs_.OpenFiles(), 0) << c.name;
  }
  // A failure to make the new file comes at the write.
  fs_.FailCall(FsCall::kCreate, 1, ENOSPC);
  EXPECT_EQ(RaisedBy([&] {
              ReplacementFile file(drives(), "DATA.TXT", ReplacementFile::Begin::kWhenWritten);
              file.FinishWith("other");
            }).number,
            kDiskFull);
  EXPECT_EQ(fs_.Contents("/c/DATA.TXT"), "old bytes");
}

// The new file's data is lasting before its rename, whichever way the host
// lets it be: one write that syncs (the common case), or the usual writes
// and an fsync where it has no such write or that write came back short.
TEST_F(ReplacementTest, DataIsLastingBeforeTheRenameWithOrWithoutASyncingWrite) {
  struct Case {
    const char* name;
    std::function<void()> host;  // how the host answers the syncing write
    int synced_writes;           // calls of the syncing write
    int writes;                  // plain writes
    int syncs;                   // fsyncs of the file or its directory
    int failure = 0;             // when the fsync of the data fails with EIO
  };
  const Case cases[] = {
      {"one syncing write", [] {}, 1, 0, 1},
      {"no syncing write", [&] { fs_.FailCall(FsCall::kWriteSynced, 1, EOPNOTSUPP); }, 1, 1, 2},
      {"an old kernel", [&] { fs_.FailCall(FsCall::kWriteSynced, 1, EINVAL); }, 1, 1, 2},
      {"a short syncing write", [&] { fs_.ShortWrite(1, 2); }, 1, 1, 2},
      {"no syncing write, a failing fsync",
       [&] {
         fs_.FailCall(FsCall::kWriteSynced, 1, EOPNOTSUPP);
         fs_.FailCall(FsCall::kSync, 1, EIO);
       },
       1, 1, 1, kDeviceIoError},
  };
  for (const Case& c : cases) {
    fs_.ResetCounts();
    c.host();
    EXPECT_EQ(RaisedBy([&] { Replace("new bytes"); }).number, c.failure) << c.name;
    EXPECT_EQ(fs_.Calls(FsCall::kWriteSynced), c.synced_writes) << c.name;
    EXPECT_EQ(fs_.Calls(FsCall::kWrite), c.writes) << c.name;
    EXPECT_EQ(fs_.Calls(FsCall::kSync), c.syncs) << c.name;
    EXPECT_EQ(fs_.Contents("/c/DATA.TXT"), c.failure ? "old bytes" : "new bytes") << c.name;
    EXPECT_EQ(fs_.List("/c"), Names{"DATA.TXT"}) << c.name;
    EXPECT_EQ(fs_.OpenFiles(), 0) << c.name;
    fs_.AddFile("/c/DATA.TXT", "old bytes", 0640);
  }
}

TEST_F(ReplacementTest, LeftoversOfKilledRunsGoOnceOldOrUnheld) {
  // The hosts: unnamed new files, the same without leases (a network file
  // system), named new files.
  enum Host { kUnnamed, kNoLeases, kNamed };
  enum Open { kNobody, kWriting, kReading };  // how someone has the file open
  struct Planted {
    const char* name;
    int64_t age;  // seconds
    Open open;    // kWriting: a live run's
    bool removed[3];
    uid_t owner = 1000;  // the running user's, or another's
  };
  const Planted planted[] = {
      {".DATA.TXT.cordvane-Old12345", 601, kNobody, {true, true, true}},
      {".DATA.TXT.cordvane-Young123", 300, kNobody, {true, false, false}},
      {".DATA.TXT.cordvane-Read0123", 300, kReading, {false, false, false}},
      {".DATA.TXT.cordvane-Held0123", 300, kWriting, {false, false, false}},
      {".DATA.TXT.cordvane-Held0456", 3600, kWriting, {true, true, true}},
      {".DATA.TXT.cordvane-toolong12", 3600, kNobody, {false, false, false}},
      {".DATA.TXT.cordvane-short12", 3600, kNobody, {false, false, false}},
      {".DATA.TXT.cordvane-bad!char", 3600, kNobody, {false, false, false}},
      {".OTHER.TXT.cordvane-Old45678", 3600, kNobody, {false, false, false}},
      // No mark: an earlier version's name, or one a user gave a file.
      {".DATA.TXT.Old123", 3600, kNobody, {false, false, false}},
      // Another user's, with the mark.
      {".DATA.TXT.cordvane-Other123", 3600, kNobody, {false, false, false}, 1001},
      {".DATA.TXT.cordvane-Other456", 300, kNobody, {false, false, false}, 1001},
  };
  constexpr int64_t kNow = 1'800'000'000;
  const char* kHostNames[] = {"unnamed", "unnamed, no leases", "named"};
  for (Host host : {kUnnamed, kNoLeases, kNamed}) {
    std::vector<int> held;
    for (const Planted& p : planted) {
      fs_.SetClock(kNow - p.age);
      fs_.AddFile(std::string("/c/") + p.name, "left");
      fs_.SetOwner(std::string("/c/") + p.name, p.owner, p.owner);
      if (p.open != kNobody)
        held.push_back(
            fs_.Open(std::string("/c/") + p.name, p.open == kWriting ? O_WRONLY : O_RDONLY));
    }
    fs_.AddLink("/c/.DATA.TXT.cordvane-Link0123", "DATA.TXT");
    fs_.SetClock(kNow);
    if (host == kNamed) fs_.FailCall(FsCall::kCreate, 1, EOPNOTSUPP);
    if (host == kNoLeases) {
      for (int nth = 1; nth <= 3; ++nth) fs_.FailCall(FsCall::kLease, nth, EINVAL);
    }
    Replace("new");
    for (const Planted& p : planted) {
      EXPECT_EQ(fs_.Exists(std::string("/c/") + p.name), !p.removed[host])
          << p.name << " (" << kHostNames[host] << ")";
    }
    EXPECT_TRUE(fs_.Exists("/c/.DATA.TXT.cordvane-Link0123"));
    EXPECT_EQ(fs_.Contents("/c/DATA.TXT"), "new");
    for (int fd : held) fs_.Close(fd);
    for (const std::string& name : fs_.List("/c")) {
      if (name != "DATA.TXT") fs_.Unlink("/c/" + name);
    }
  }
}

// Planted leftovers cost a run at most 64 looks beside one target: the rest
// wait for the runs after.
TEST_F(ReplacementTest, LeftoversLookedAtAreBoundedPerRun) {
  constexpr int64_t kNow = 1'800'000'000;
  fs_.SetClock(kNow - 3600);
  for (int i = 0; i < 100; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/c/.DATA.TXT.cordvane-%08d", i);
    fs_.AddFile(name, "left");
  }
  fs_.SetClock(kNow);
  auto left = [&] {
    int count = 0;
    for (const std::string& name : fs_.List("/c")) count += name.starts_with(".DATA.TXT.") ? 1 : 0;
    return count;
  };
  Replace("new");
  EXPECT_EQ(left(), 36);
  drives().Directory("/c").Changed();
  Replace("newer");
  EXPECT_EQ(left(), 0);
}

}  // namespace
}  // namespace cord
