// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>

#include "base/failure.h"
#include "dos/failure_details.h"
#include "dos/input_file.h"
#include "dos/probed_file.h"
#include "dos/record_file.h"
#include "dos/replacement_file.h"
#include "kit/failure_of.h"
#include "kit/files.h"
#include "kit/memory_fs.h"
#include "kit/process.h"
#include "kit/scratch_dir.h"
#include "platform/posix_fs.h"

namespace cord {
namespace {

namespace fs = std::filesystem;

using test::FailureOf;

// True when the file system of `directory` makes unnamed files (O_TMPFILE).
bool UnnamedFiles(const std::string& directory) {
  int fd = open(directory.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

mode_t PermissionBits(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// A start directory that is the C: root, with a drive F: whose medium is missing.
class DosFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(scratch_.path()).string();
    fs::create_directories(root_ + "/dosdevices");
    fs::create_directory_symlink(root_ + "/nowhere", root_ + "/dosdevices/f:");
    fs::create_directory(root_ + "/Sub");
    std::string error;
    std::optional<DosDrives> drives = DosDrives::Open(RealFs(), root_, &error);
    ASSERT_TRUE(drives.has_value()) << error;
    drives_.emplace(std::move(*drives));
  }

  DosDrives& drives() { return *drives_; }
  // `text` with ROOT standing for the start directory's host path.
  std::string Rooted(std::string text) const {
    for (std::size_t at; (at = text.find("ROOT")) != std::string::npos;) text.replace(at, 4, root_);
    return text;
  }

  test::ScratchDir scratch_;
  std::string root_;
  std::optional<DosDrives> drives_;
};

TEST_F(DosFileTest, OpeningForReadingFails) {
  test::WriteFile(root_ + "/Sub/Here.txt", "x");
  const std::pair<const char*, int> cases[] = {
      {"SUB\\HERE.TXT", 0}, {"SUB\\GONE.TXT", 53}, {"NODIR\\HERE.TXT", 76}, {"SUB", 75},
      {"F:\\HERE.TXT", 53}, {"Q:\\HERE.TXT", 68},  {"SUB\\HE;RE", 64},
  };
  for (auto [name, failure] : cases) {
    EXPECT_EQ(FailureOf([&] { OpenAndClose(drives(), name); }), failure) << "probe " << name;
    EXPECT_EQ(FailureOf([&] { InputFile input(drives(), name); }), failure) << "input " << name;
  }
  // A directory where a record file is wanted is refused as DOS refuses it,
  // whether the open may create the file or not.
  for (bool create : {false, true}) {
    EXPECT_EQ(FailureOf([&] { RecordFile file(drives(), "SUB", 240, create); }), 75) << create;
  }
}

// What the detail line of a failure says for each kind of name that fails.
TEST_F(DosFileTest, DetailSaysWhatFailedInTheBoardsTermsAndTheHosts) {
  test::WriteFile(root_ + "/Sub/Here.txt", "x");
  test::WriteFile(root_ + "/File.txt", "x");
  struct Case {
    const char* name;
    Access access;
    const char* detail;
  };
  const Case cases[] = {
      {"Q:\\X.TXT", Access::kRead, "Q: has no entry in dosdevices"},
      {"F:\\GAMES\\SETUP.EXE", Access::kRead, "F: (ROOT/nowhere): No such file or directory"},
      {"NODIR\\DEEPER\\X.TXT", Access::kWrite, "C:\\NODIR (ROOT/NODIR): No such file or directory"},
      {"FILE.TXT\\X.TXT", Access::kRead, "C:\\FILE.TXT (ROOT/File.txt): Not a directory"},
      {"SUB\\GONE.TXT", Access::kRead,
       "C:\\SUB\\GONE.TXT (ROOT/Sub/GONE.TXT): No such file or directory"},
      {"sub", Access::kRead, "C:\\SUB (ROOT/Sub): Is a directory"},
      {"SUB\\A+B.TXT", Access::kRead, "SUB\\A+B.TXT: not a name DOS accepts"},
      {"SUB\\HERE.TXT  ", Access::kRead,
       "C:\\SUB\\HERE.TXT (ROOT/Sub/Here.txt): could not be read"},
  };
  for (const Case& c : cases) {
    int failure = 0;
    try {
      InputFile input(drives(), c.name);
    } catch (const Failure& raised) {
      failure = raised.number();
      // The open itself gives the same detail.
      if (c.access == Access::kRead) {
        EXPECT_EQ(raised.detail(), Rooted(c.detail)) << c.name;
      }
    }
    EXPECT_EQ(DescribeFailure(drives(), c.name, failure == 0 ? kDeviceIoError : failure, c.access),
              Rooted(c.detail))
        << c.name;
  }
}

// The check of a name for writing that the editor's quit and a checking run
// make before anything is written.
TEST_F(DosFileTest, CheckWritableFindsWhatWritingWouldMeet) {
  test::WriteFile(root_ + "/Sub/Here.txt", "x");
  struct Case {
    const char* name;
    int failure;
    const char* detail;
  };
  const Case cases[] = {
      {"SUB\\HERE.TXT", 0, ""},
      {"SUB\\NEW.TXT", 0, ""},
      {"NODIR\\NEW.TXT", 76, "C:\\NODIR (ROOT/NODIR): No such file or directory"},
      {"SUB", 75, "C:\\SUB (ROOT/Sub): Is a directory"},
      {"Q:\\NEW.TXT", 68, "Q: has no entry in dosdevices"},
      {"SUB\\A;B", 64, "SUB\\A;B: not a name DOS accepts"},
  };
  for (const Case& c : cases) {
    int failure = 0;
    std::string detail;
    try {
      CheckWritable(drives(), c.name);
    } catch (const Failure& raised) {
      failure = raised.number();
      detail = raised.detail();
    }
    EXPECT_EQ(failure, c.failure) << c.name;
    EXPECT_EQ(detail, Rooted(c.detail)) << c.name;
  }
  EXPECT_FALSE(fs::exists(root_ + "/Sub/NEW.TXT"));  // a check creates nothing
}

TEST_F(DosFileTest, InputEndsAtTheFirst1AhByte) {
  test::WriteFile(root_ + "/A.TXT", std::string("AB\x1A"
                                                "CD",
                                                5));
  InputFile input(drives(), "A.TXT");
  EXPECT_FALSE(input.AtEnd());
  EXPECT_EQ(input.ReadByte(), 'A');
  EXPECT_EQ(input.ReadByte(), 'B');
  EXPECT_TRUE(input.AtEnd());
  EXPECT_EQ(FailureOf([&] { input.ReadByte(); }), 62);
  char out[8];
  EXPECT_EQ(input.Read(out, sizeof out), 0u);
}

TEST_F(DosFileTest, InputEndsAtThePhysicalEnd) {
  test::WriteFile(root_ + "/EMPTY", "");
  InputFile empty(drives(), "EMPTY");
  EXPECT_TRUE(empty.AtEnd());
  EXPECT_EQ(FailureOf([&] { empty.ReadByte(); }), 62);

  test::WriteFile(root_ + "/ONE", "Z");
  InputFile one(drives(), "ONE");
  EXPECT_EQ(one.ReadByte(), 'Z');
  EXPECT_TRUE(one.AtEnd());
  EXPECT_EQ(FailureOf([&] { one.ReadByte(); }), 62);
}

TEST_F(DosFileTest, BulkReadsCrossBuffersAndStopAt1Ah) {
  std::string body(70000 + 100, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  body[70000] = '\x1A';
  test::WriteFile(root_ + "/BIG", body);
  InputFile input(drives(), "big");
  std::string got(1, static_cast<char>(input.ReadByte()));
  char out[30000];
  while (std::size_t n = input.Read(out, sizeof out)) got.append(out, n);
  EXPECT_EQ(got, body.substr(0, 70000));
  EXPECT_TRUE(input.AtEnd());
}

TEST_F(DosFileTest, RecordsArePaddedWithNulBeyondTheEnd) {
  test::WriteFile(root_ + "/REC.DAT", "0123456789");
  RecordFile file(drives(), "rec.dat", 4, false);
  EXPECT_EQ(file.Length(), 10u);
  EXPECT_EQ(file.ReadRecord(1), "0123");
  EXPECT_EQ(file.ReadRecord(3), std::string("89\0\0", 4));
  EXPECT_EQ(file.ReadRecord(5), std::string(4, '\0'));
  EXPECT_EQ(FailureOf([&] { file.ReadRecord(0); }), 63);
  EXPECT_EQ(file.ReadAll(), "0123456789");
  EXPECT_EQ(file.name().path, root_ + "/REC.DAT");
}

TEST_F(DosFileTest, RecordFileCreatesOnlyWhenAsked) {
  {
    RecordFile absent(drives(), "NEW.DAT", 4, false);
    EXPECT_EQ(absent.Length(), 0u);
    EXPECT_EQ(absent.ReadRecord(1), std::string(4, '\0'));
    EXPECT_EQ(absent.ReadAll(), "");
  }
  EXPECT_FALSE(test::FileExists(root_ + "/NEW.DAT"));
  {
    RecordFile created(drives(), "New.Dat", 4, true);
    EXPECT_EQ(created.Length(), 0u);
    EXPECT_TRUE(created.name().exists);
  }
  EXPECT_EQ(test::ListDir(root_), (std::vector<std::string>{"New.Dat", "Sub", "dosdevices"}));
  // The created name is listed again for other spellings.
  EXPECT_EQ(drives().Resolve("NEW.DAT", Access::kRead).path, root_ + "/New.Dat");
  for (bool create : {false, true}) {
    EXPECT_EQ(FailureOf([&] { RecordFile file(drives(), "NODIR\\NEW.DAT", 4, create); }), 76);
  }
  EXPECT_EQ(FailureOf([&] { RecordFile file(drives(), "F:\\NEW.DAT", 4, true); }), 71);
}

TEST_F(DosFileTest, ReplacementKeepsTheOldBytesUntilCommitted) {
  test::WriteFile(root_ + "/Sub/Data.txt", "old");
  {
    ReplacementFile file(drives(), "SUB\\DATA.TXT");
    file.Write("new ");
    file.WriteByte('!');
    EXPECT_EQ(test::ReadFile(root_ + "/Sub/Data.txt"), "old");
    file.Commit();
    EXPECT_EQ(test::ReadFile(root_ + "/Sub/Data.txt"), "new !");
  }
  EXPECT_EQ(test::ListDir(root_ + "/Sub"), std::vector<std::string>{"Data.txt"});
}

TEST_F(DosFileTest, ReplacementNotCommittedLeavesNothing) {
  test::WriteFile(root_ + "/Sub/Data.txt", "old");
  {
    ReplacementFile file(drives(), "SUB\\DATA.TXT");
    file.Write(std::string(100000, 'n'));  // some of it already on disk
    // The new file has no name while it is written, where the file system
    // has unnamed files; elsewhere one hidden name beside the old file.
    std::vector<std::string> names = test::ListDir(root_ + "/Sub");
    EXPECT_EQ(names.size(), UnnamedFiles(root_ + "/Sub") ? 1u : 2u)
        << testing::PrintToString(names);
  }
  EXPECT_EQ(test::ListDir(root_ + "/Sub"), std::vector<std::string>{"Data.txt"});
  EXPECT_EQ(test::ReadFile(root_ + "/Sub/Data.txt"), "old");
}

TEST_F(DosFileTest, ReplacementWritesLargeFilesWhole) {
  std::string body;
  for (int i = 0; i < 50000; ++i) body += static_cast<char>(i % 251);
  {
    ReplacementFile file(drives(), "BIG.BIN");
    for (char c : body) file.WriteByte(static_cast<uint8_t>(c));
    file.Write(body);
    file.Commit();
  }
  EXPECT_EQ(test::ReadFile(root_ + "/BIG.BIN"), body + body);
}

TEST_F(DosFileTest, ReplacementKeepsPermissionBits) {
  test::WriteFile(root_ + "/KEEP.TXT", "old");
  ASSERT_EQ(chmod((root_ + "/KEEP.TXT").c_str(), 0640), 0);
  {
    ReplacementFile file(drives(), "KEEP.TXT");
    file.Write("new");
    file.Commit();
  }
  EXPECT_EQ(PermissionBits(root_ + "/KEEP.TXT"), 0640u);

  // A new file gets what a plain create gives.
  const mode_t mask = umask(027);
  {
    ReplacementFile file(drives(), "FRESH.TXT");
    file.Commit();
  }
  umask(mask);
  EXPECT_EQ(PermissionBits(root_ + "/FRESH.TXT"), 0640u);
}

TEST_F(DosFileTest, ReplacementFollowsLinksAndKeepsThem) {
  // LINK.TXT -> Sub/hop -> Real.txt (both links relative to their directory).
  test::WriteFile(root_ + "/Sub/Real.txt", "old");
  fs::create_symlink("Real.txt", root_ + "/Sub/hop");
  fs::create_symlink("Sub/hop", root_ + "/LINK.TXT");
  fs::create_symlink("Sub/Later.txt", root_ + "/DANGLING.TXT");
  for (const char* name : {"link.txt", "dangling.txt"}) {
    ReplacementFile file(drives(), name);
    file.Write(name);
    file.Commit();
  }
  EXPECT_TRUE(fs::is_symlink(root_ + "/LINK.TXT"));
  EXPECT_TRUE(fs::is_symlink(root_ + "/Sub/hop"));
  EXPECT_TRUE(fs::is_symlink(root_ + "/DANGLING.TXT"));
  EXPECT_EQ(test::ReadFile(root_ + "/Sub/Real.txt"), "link.txt");
  EXPECT_EQ(test::ReadFile(root_ + "/Sub/Later.txt"), "dangling.txt");
  EXPECT_EQ(test::ListDir(root_ + "/Sub"),
            (std::vector<std::string>{"Later.txt", "Real.txt", "hop"}));
}

TEST_F(DosFileTest, CommittedNamesAreFoundInAnySpelling) {
  EXPECT_FALSE(drives().Resolve("SUB\\NOTE.TXT", Access::kRead).exists);  // lists Sub
  {
    ReplacementFile file(drives(), "sub\\Note.txt");
    file.Commit();
  }
  EXPECT_EQ(drives().Resolve("SUB\\NOTE.TXT", Access::kRead).path, root_ + "/Sub/Note.txt");
}

TEST_F(DosFileTest, ReplacementThatCannotStartLeavesNothing) {
  fs::create_directory(root_ + "/Sub/Folder");
  const std::pair<const char*, int> cases[] = {
      {"NODIR\\X.TXT", 76}, {"F:\\X.TXT", 71}, {"SUB\\FOLDER", 75},
      {"Q:X.TXT", 68},      {"SUB\\X=Y", 64},
  };
  for (auto [name, failure] : cases) {
    EXPECT_EQ(FailureOf([&] { ReplacementFile file(drives(), name); }), failure) << name;
  }
  EXPECT_EQ(test::ListDir(root_ + "/Sub"), std::vector<std::string>{"Folder"});
  EXPECT_EQ(test::ListDir(root_), (std::vector<std::string>{"Sub", "dosdevices"}));
}

// The drive layer over a MemoryFs whose folder DISK holds OLD.DAT.
class DosFileMemoryDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs_.AddFile("/r/DISK/OLD.DAT", "old bytes");
    std::string error;
    std::optional<DosDrives> drives = DosDrives::Open(fs_, "/r", &error);
    ASSERT_TRUE(drives.has_value()) << error;
    drives_.emplace(std::move(*drives));
  }
  DosDrives& drives() { return *drives_; }

  MemoryFs fs_;
  std::optional<DosDrives> drives_;
};

// A folder DISK holding OLD.DAT on a small disk: in a MemoryFs, whose
// writes are made to fail and which is made read-only, or on a real 64 KB
// tmpfs mounted for the test (root only), which fills up and is remounted
// read-only. The same cases run on both.
enum class Disk { kMemory, kTmpfs };

class SmallDiskTest : public ::testing::TestWithParam<Disk> {
 protected:
  void SetUp() override {
    std::string error;
    std::optional<DosDrives> drives;
    if (GetParam() == Disk::kMemory) {
      memory_.AddFile("/r/DISK/OLD.DAT", "old bytes");
      drives = DosDrives::Open(memory_, "/r", &error);
    } else {
      if (!test::RunningAsRoot()) GTEST_SKIP() << "mounting a tmpfs needs root";
      root_ = fs::canonical(scratch_.path()).string();
      fs::create_directory(disk());
      if (mount("tmpfs", disk().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
      mounted_ = true;
      test::WriteFile(disk() + "/OLD.DAT", "old bytes");
      drives = DosDrives::Open(RealFs(), root_, &error);
    }
    ASSERT_TRUE(drives.has_value()) << error;
    drives_.emplace(std::move(*drives));
  }
  void TearDown() override {
    drives_.reset();
    if (mounted_) umount2(disk().c_str(), MNT_DETACH);
  }

  DosDrives& drives() { return *drives_; }
  // The next write finds the disk full (a real small disk is full by itself).
  void FillUp() {
    if (GetParam() == Disk::kMemory) memory_.FailCall(FsCall::kWrite, 1, ENOSPC);
  }
  bool MakeReadOnly() {
    if (GetParam() == Disk::kMemory) {
      memory_.MakeReadOnly(true);
      return true;
    }
    return mount("tmpfs", disk().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
  }
  std::vector<std::string> Listed() {
    return GetParam() == Disk::kMemory ? memory_.List("/r/DISK") : test::ListDir(disk());
  }
  // Files the drive layer left open: told in memory only.
  std::optional<int> OpenFiles() const {
    if (GetParam() == Disk::kMemory) return memory_.OpenFiles();
    return std::nullopt;
  }
  std::string Old() {
    return GetParam() == Disk::kMemory ? memory_.Contents("/r/DISK/OLD.DAT").value_or("")
                                       : test::ReadFile(disk() + "/OLD.DAT");
  }

 private:
  std::string disk() const { return root_ + "/DISK"; }

  MemoryFs memory_;
  test::ScratchDir scratch_;
  std::string root_;
  bool mounted_ = false;
  std::optional<DosDrives> drives_;
};

TEST_P(SmallDiskTest, FullDiskIsFailure61AndKeepsTheOldFile) {
  FillUp();
  int failure = FailureOf([&] {
    ReplacementFile file(drives(), "DISK\\OLD.DAT");
    file.Write(std::string(200000, 'x'));
    file.Commit();
  });
  EXPECT_EQ(failure, 61);
  EXPECT_EQ(Listed(), std::vector<std::string>{"OLD.DAT"});
  EXPECT_EQ(Old(), "old bytes");
  EXPECT_EQ(OpenFiles().value_or(0), 0);
}

TEST_P(SmallDiskTest, ReadOnlyDiskIsFailure70ForWriting) {
  ASSERT_TRUE(MakeReadOnly()) << std::strerror(errno);
  EXPECT_EQ(FailureOf([&] { ReplacementFile file(drives(), "DISK\\OLD.DAT"); }), 70);
  EXPECT_EQ(FailureOf([&] { ReplacementFile file(drives(), "DISK\\NEW.DAT"); }), 70);
  EXPECT_EQ(FailureOf([&] { RecordFile file(drives(), "DISK\\NEW.DAT", 4, true); }), 70);
  // Reading still works, also through a random-access open.
  RecordFile record(drives(), "DISK\\OLD.DAT", 3, true);
  EXPECT_EQ(record.ReadRecord(2), " by");
  InputFile input(drives(), "DISK\\OLD.DAT");
  EXPECT_EQ(input.ReadByte(), 'o');
  EXPECT_EQ(Listed(), std::vector<std::string>{"OLD.DAT"});
}

INSTANTIATE_TEST_SUITE_P(Disks, SmallDiskTest, ::testing::Values(Disk::kMemory, Disk::kTmpfs),
                         [](const ::testing::TestParamInfo<Disk>& info) {
                           return std::string(info.param == Disk::kMemory ? "Memory" : "Tmpfs");
                         });

// A file whose size the run has heard of is read in one call, and one that
// changed since it was heard of is still read to its real end.
TEST_F(DosFileMemoryDiskTest, SizeHeardOfSavesTheReadAtTheEndButNeverCutsAFile) {
  struct Case {
    const char* name;
    std::size_t heard;  // size when the probe saw the file
    std::size_t now;    // size when it is read
    int reads;          // calls of the input's read
    int record_reads;   // of the record file's, reading it whole
  };
  const Case cases[] = {
      {"as heard", 5000, 5000, 1, 1},
      {"grown since", 5000, 9000, 3, 3},
      {"shrunk since", 5000, 300, 2, 2},
      {"larger than the largest buffer", 300000, 300000, 3, 1},
      {"grown far beyond", 100, 100 + 2 * kLargestBuffer, 4, 9},
  };
  // Each file there before the first probe, which lists the folder.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    fs_.AddFile("/r/DISK/FILE" + std::to_string(i + 1) + ".TXT", std::string(cases[i].heard, 'h'));
  int k = 0;
  for (const Case& c : cases) {
    const std::string name = "FILE" + std::to_string(++k) + ".TXT";
    const std::string path = "/r/DISK/" + name;
    const std::string dos = "DISK\\" + name;
    std::string bytes(c.now, 'b');
    for (std::size_t i = 0; i < bytes.size(); i += 997) bytes[i] = static_cast<char>('a' + i % 23);
    fs_.AddFile(path, std::string(c.heard, 'h'));
    ASSERT_EQ(TryOpenAndClose(drives(), dos), 0) << c.name;
    // Changed after the open heard of its size, just before the first read.
    fs_.BeforeCall(FsCall::kRead, 1, [&] { fs_.AddFile(path, bytes); });
    fs_.ResetCounts();
    std::string got;
    {
      InputFile input(drives(), dos);
      char block[4096];
      while (std::size_t n = input.Read(block, sizeof block)) got.append(block, n);
    }
    EXPECT_EQ(got, bytes) << c.name;
    EXPECT_EQ(fs_.Calls(FsCall::kRead), c.reads) << c.name;
    fs_.AddFile(path, std::string(c.heard, 'h'));
    RecordFile record(drives(), dos, 10, /*create=*/false);
    fs_.AddFile(path, bytes);
    fs_.ResetCounts();
    EXPECT_EQ(record.ReadAll(), bytes) << c.name;
    EXPECT_EQ(fs_.Calls(FsCall::kReadAt), c.record_reads) << c.name;
    EXPECT_EQ(fs_.Calls(FsCall::kFileStat), 0) << c.name << ": the length was heard of";
  }
}

// Read whole up to a bound, a file gives no more than one byte past it, so
// that its reader tells it is too long without holding it: also when it grew
// since the run heard of its size, and when the probe's read took it whole.
TEST_F(DosFileMemoryDiskTest, ReadingWholeStopsOneBytePastTheBound) {
  struct Case {
    const char* name;
    std::size_t heard;  // size when the probe saw the file
    std::size_t now;    // size when it is read
    uint64_t most;
    bool probed;  // read through the probe's open
  };
  const Case cases[] = {
      {"within the bound", 500, 500, 1000, false},
      {"just the bound", 1000, 1000, 1000, false},
      {"past the bound", 50000, 50000, 1000, false},
      {"grown past the bound since", 100, 300000, 1000, false},
      {"far past the bound", 600000, 600000, 200000, false},
      {"taken whole by the probe, past the bound", 5000, 5000, 100, true},
  };
  // Each file there before the first probe, which lists the folder.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    fs_.AddFile("/r/DISK/BOUND" + std::to_string(i + 1) + ".DAT", std::string(cases[i].heard, 'h'));
  int k = 0;
  for (const Case& c : cases) {
    const std::string name = "BOUND" + std::to_string(++k) + ".DAT";
    const std::string dos = "DISK\\" + name;
    std::string bytes(c.now, 'b');
    for (std::size_t i = 0; i < bytes.size(); i += 997) bytes[i] = static_cast<char>('a' + i % 23);
    fs_.AddFile("/r/DISK/" + name, std::string(c.heard, 'h'));
    ProbedFile probed;
    ASSERT_EQ(c.probed ? TryOpenToRead(drives(), dos, &probed) : TryOpenAndClose(drives(), dos), 0)
        << c.name;
    fs_.AddFile("/r/DISK/" + name, bytes);
    const std::string want =
        bytes.substr(0, static_cast<std::size_t>(std::min<uint64_t>(c.now, c.most + 1)));
    if (c.probed) {
      RecordFile record(std::move(probed), 10);
      EXPECT_EQ(record.ReadAll(c.most), std::string(c.heard, 'h').substr(0, want.size())) << c.name;
    } else {
      RecordFile record(drives(), dos, 10, /*create=*/false);
      EXPECT_EQ(record.ReadAll(c.most), want) << c.name;
    }
  }
}

// A file the probe keeps open is read from the probe's own first read: the
// host is asked its kind once, on the handle opened before the file itself
// (which tells its size too), a file that read takes whole costs no call
// more, and a longer one is still read to its end. A file opened to be read
// at once (a template) is read so too.
TEST_F(DosFileMemoryDiskTest, ProbedFilesAreReadFromTheProbesOwnRead) {
  struct Case {
    const char* name;
    std::size_t size;
    int input_reads;   // calls of read: the probe's and the input's
    int record_reads;  // calls of pread after the probe's read, reading it whole
    int record_stats;  // fstat, to hear of the length
  };
  constexpr std::size_t kHead = ProbedFile::kHead;
  const Case cases[] = {
      {"empty", 0, 1, 0, 0},
      {"a settings record", 240, 1, 0, 0},
      {"just the probe's read", kHead, 2, 1, 1},
      {"longer", kHead + 7000, 2, 1, 1},
  };
  int k = 0;
  for (const Case& c : cases) {
    const std::string dos = "DISK\\PROBED" + std::to_string(++k) + ".DAT";
    std::string bytes(c.size, 'b');
    for (std::size_t i = 0; i < bytes.size(); i += 997) bytes[i] = static_cast<char>('a' + i % 23);
    fs_.AddFile("/r/DISK/PROBED" + std::to_string(k) + ".DAT", bytes);

    ProbedFile probed;
    fs_.ResetCounts();
    ASSERT_EQ(TryOpenToRead(drives(), dos, &probed), 0) << c.name;
    std::string got;
    {
      InputFile input(std::move(probed));
      char block[4096];
      while (std::size_t n = input.Read(block, sizeof block)) got.append(block, n);
    }
    EXPECT_EQ(got, bytes) << c.name;
    EXPECT_EQ(fs_.Calls(FsCall::kRead), c.input_reads) << c.name;
    EXPECT_EQ(fs_.Calls(FsCall::kFileStat), 1) << c.name << ": the handle's kind";

    ASSERT_EQ(TryOpenToRead(drives(), dos, &probed), 0) << c.name;
    fs_.ResetCounts();
    {
      RecordFile record(std::move(probed), 10);
      EXPECT_EQ(record.ReadRecord(1), (bytes + std::string(10, '\0')).substr(0, 10)) << c.name;
      EXPECT_EQ(record.ReadAll(), bytes) << c.name;
      EXPECT_EQ(record.Length(), bytes.size()) << c.name;
    }
    EXPECT_EQ(fs_.Calls(FsCall::kReadAt), c.record_reads) << c.name;
    EXPECT_EQ(fs_.Calls(FsCall::kFileStat), c.record_stats) << c.name;

    fs_.ResetCounts();
    {
      InputFile input(drives(), dos);
      EXPECT_EQ(input.whole(), c.size > 0) << c.name;
    }
    EXPECT_EQ(fs_.Calls(FsCall::kRead), 1) << c.name << ": one read that came back short";
    EXPECT_EQ(fs_.Calls(FsCall::kFileStat), 1) << c.name << ": the handle's kind";
    EXPECT_EQ(fs_.OpenFiles(), 0) << c.name;
  }

  // A directory standing as the file is told by its handle's kind: the probe
  // and the open to read refuse it as DOS does.
  fs_.AddDirectory("/r/DISK/FOLDER.DAT");
  ProbedFile probed;
  EXPECT_EQ(TryOpenToRead(drives(), "DISK\\FOLDER.DAT", &probed), kPathFileAccessError);
  EXPECT_EQ(FailureOf([&] { InputFile input(drives(), "DISK\\FOLDER.DAT"); }),
            kPathFileAccessError);
  EXPECT_EQ(fs_.OpenFiles(), 0);
}

TEST(DosFileErrnoTest, HostErrorsBecomeFailureNumbers) {
  struct Case {
    int error;
    int reading;
    int writing;
  };
  const Case cases[] = {
      {EACCES, 75, 75},    {EPERM, 75, 75},  {EROFS, 70, 70},   {ENOSPC, 61, 61},
      {EDQUOT, 61, 61},    {EIO, 57, 57},    {EMFILE, 67, 67},  {ENFILE, 67, 67},
      {ENOMEDIUM, 53, 71}, {ENOENT, 53, 76}, {ENOTDIR, 76, 76},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureForError(c.error, Access::kRead), c.reading) << std::strerror(c.error);
    EXPECT_EQ(FailureForError(c.error, Access::kWrite), c.writing) << std::strerror(c.error);
  }
}

}  // namespace
}  // namespace cord
