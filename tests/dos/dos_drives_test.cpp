// SPDX-License-Identifier: MIT
#include "dos/dos_drives.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/failure.h"
#include "dos/input_file.h"
#include "dos/probed_file.h"
#include "dos/replacement_file.h"
#include "kit/files.h"
#include "kit/memory_fs.h"
#include "kit/process.h"
#include "kit/scratch_dir.h"
#include "platform/posix_fs.h"

namespace cord {
namespace {

namespace fs = std::filesystem;

// A board below a C: drive, with the drive map:
//   c: -> ../../..  (the C: root, so the start directory is C:\BBS\WORK)
//   d:              a directory in the map itself
//   E: -> edrive    (upper-case entry)
//   f: -> nowhere   (a drive whose medium is missing)
class DosDrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::canonical(scratch_.path()).string();
    const std::string c = base_ + "/cdrive";
    start_ = c + "/BBS/Work";
    test::WriteFile(start_ + "/CORDVANE.CFG", "cfg");
    test::WriteFile(start_ + "/Discs.dat", "discs");
    test::WriteFile(c + "/Data/readme.txt", "r");
    for (const char* name : {"ABC", "Abc", "abc"}) test::WriteFile(c + "/dup/" + name, name);
    test::WriteFile(c + "/Plain", "a file, not a directory");
    test::WriteFile(base_ + "/edrive/Sub/File.Txt", "e");
    const std::string map = start_ + "/dosdevices";
    test::WriteFile(map + "/d:/INSIDE.TXT", "d");
    fs::create_directory_symlink("../../..", map + "/c:");
    fs::create_directory_symlink(base_ + "/edrive", map + "/E:");
    fs::create_directory_symlink(base_ + "/nowhere", map + "/f:");
  }

  DosDrives OpenDrives() {
    std::string error;
    std::optional<DosDrives> drives = DosDrives::Open(RealFs(), start_, &error);
    EXPECT_TRUE(drives.has_value()) << error;
    if (!drives) std::abort();
    return std::move(*drives);
  }

  // The failure number Resolve raises, or 0.
  static int FailureOf(DosDrives& drives, std::string_view name, Access access) {
    try {
      drives.Resolve(name, access);
      return 0;
    } catch (const Failure& failure) {
      return failure.number();
    }
  }

  test::ScratchDir scratch_;
  std::string base_;   // canonical scratch path
  std::string start_;  // the start directory
};

TEST_F(DosDrivesTest, ResolvesNamesInsideTheirDrives) {
  struct Case {
    const char* dos_name;
    const char* host;  // below the scratch directory
    bool exists;
    const char* dos_path;
  };
  const Case cases[] = {
      {"CORDVANE.CFG", "cdrive/BBS/Work/CORDVANE.CFG", true, "C:\\BBS\\WORK\\CORDVANE.CFG"},
      {"DISCS.DAT", "cdrive/BBS/Work/Discs.dat", true, "C:\\BBS\\WORK\\DISCS.DAT"},
      {"c:\\bbs\\work\\cordvane.cfg", "cdrive/BBS/Work/CORDVANE.CFG", true, nullptr},
      {"C:/DATA/README.TXT", "cdrive/Data/readme.txt", true, "C:\\DATA\\README.TXT"},
      {"\\data/Readme.Txt", "cdrive/Data/readme.txt", true, nullptr},
      {"..\\..\\data\\readme.txt", "cdrive/Data/readme.txt", true, "C:\\DATA\\README.TXT"},
      {"C:\\..\\..\\DATA\\README.TXT", "cdrive/Data/readme.txt", true, "C:\\DATA\\README.TXT"},
      {"C:\\DATA\\.\\\\README.TXT", "cdrive/Data/readme.txt", true, "C:\\DATA\\README.TXT"},
      {"CORDVANE.CFG   ", "cdrive/BBS/Work/CORDVANE.CFG", true, "C:\\BBS\\WORK\\CORDVANE.CFG"},
      {"C:\\DATA  \\README.TXT ", "cdrive/Data/readme.txt", true, "C:\\DATA\\README.TXT"},
      {"C:\\DUP\\abc", "cdrive/dup/abc", true, nullptr},
      {"C:\\DUP\\Abc", "cdrive/dup/Abc", true, nullptr},
      {"C:\\DUP\\aBc", "cdrive/dup/ABC", true, nullptr},
      {"e:sub\\file.txt", "edrive/Sub/File.Txt", true, "E:\\SUB\\FILE.TXT"},
      {"E:\\SUB\\..\\..\\SUB\\FILE.TXT", "edrive/Sub/File.Txt", true, nullptr},
      {"d:inside.txt", "cdrive/BBS/Work/dosdevices/d:/INSIDE.TXT", true, "D:\\INSIDE.TXT"},
      {"New.Txt", "cdrive/BBS/Work/New.Txt", false, "C:\\BBS\\WORK\\NEW.TXT"},
      {"c:\\data\\New.Txt", "cdrive/Data/New.Txt", false, nullptr},
      {"C:", "cdrive/BBS/Work", true, "C:\\BBS\\WORK"},
      {"C:\\", "cdrive", true, "C:\\"},
      {"..\\..\\..", "cdrive", true, "C:\\"},
  };
  DosDrives drives = OpenDrives();
  for (const Case& c : cases) {
    for (Access access : {Access::kRead, Access::kWrite}) {
      ResolvedName host = drives.Resolve(c.dos_name, access);
      EXPECT_EQ(host.path, base_ + "/" + c.host) << c.dos_name;
      EXPECT_EQ(host.exists, c.exists) << c.dos_name;
      if (c.dos_path != nullptr) {
        EXPECT_EQ(host.dos_path, c.dos_path) << c.dos_name;
      }
    }
  }
  ResolvedName host = drives.Resolve("c:\\data\\new.txt", Access::kWrite);
  EXPECT_EQ(host.directory, base_ + "/cdrive/Data");
}

TEST_F(DosDrivesTest, RefusesMalformedNames) {
  const std::string refused[] = {
      "A\"B", "A+B",  "A,B",   "A;B", "A<B",   "A=B",
      "A>B",  "A[B",  "A]B",   "A|B", "A\x01", std::string("A\0B", 3),
      "A\tB", "\x1F", "C:A:B", "1:X", ":X",    "AB:",
      "C::",  "",     "   ",
  };
  DosDrives drives = OpenDrives();
  for (const std::string& name : refused) {
    EXPECT_EQ(FailureOf(drives, name, Access::kRead), 64) << '"' << name << '"';
  }
}

TEST_F(DosDrivesTest, LimitsTheAbsoluteFormTo129Characters) {
  DosDrives drives = OpenDrives();
  // "C:\" and 126 characters make 129; relative names count the current
  // directory "C:\BBS\WORK\" (12 characters).
  EXPECT_EQ(FailureOf(drives, "C:\\" + std::string(126, 'X'), Access::kWrite), 0);
  EXPECT_EQ(FailureOf(drives, "C:\\" + std::string(127, 'X'), Access::kWrite), 64);
  EXPECT_EQ(FailureOf(drives, std::string(117, 'X'), Access::kWrite), 0);
  EXPECT_EQ(FailureOf(drives, std::string(118, 'X'), Access::kWrite), 64);
}

TEST_F(DosDrivesTest, FailuresOfDrivesAndDirectories) {
  struct Case {
    const char* dos_name;
    Access access;
    int failure;
  };
  const Case cases[] = {
      {"Q:\\X", Access::kRead, 68},        {"q:x", Access::kWrite, 68},
      {"C:\\NODIR\\X", Access::kRead, 76}, {"NODIR\\X", Access::kWrite, 76},
      {"C:\\PLAIN\\X", Access::kRead, 76}, {"C:\\DATA\\README.TXT\\X", Access::kRead, 76},
      {"F:\\X", Access::kRead, 53},        {"F:\\X", Access::kWrite, 71},
      {"f:x", Access::kRead, 53},          {"F:", Access::kWrite, 71},
  };
  DosDrives drives = OpenDrives();
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf(drives, c.dos_name, c.access), c.failure) << c.dos_name;
  }
}

TEST_F(DosDrivesTest, MapsLettersAndRoots) {
  DosDrives drives = OpenDrives();
  EXPECT_EQ(drives.facts().Root(3), base_ + "/cdrive");
  EXPECT_EQ(drives.facts().Root(4), start_ + "/dosdevices/d:");
  EXPECT_EQ(drives.facts().Root(5), base_ + "/edrive");
  EXPECT_EQ(drives.facts().Root(6), base_ + "/nowhere");  // dangling, but mapped
  for (int drive : {0, 1, 2, 7, 26, 27})
    EXPECT_EQ(drives.facts().Root(drive), std::nullopt) << drive;
}

TEST_F(DosDrivesTest, WithoutAMapTheStartDirectoryIsTheRootOfC) {
  fs::remove_all(start_ + "/dosdevices");
  DosDrives drives = OpenDrives();
  EXPECT_EQ(drives.facts().Root(3), start_);
  ResolvedName host = drives.Resolve("cordvane.cfg", Access::kRead);
  EXPECT_EQ(host.path, start_ + "/CORDVANE.CFG");
  EXPECT_EQ(host.dos_path, "C:\\CORDVANE.CFG");
  // ".." cannot leave the start directory now.
  EXPECT_EQ(drives.Resolve("..\\..\\DISCS.DAT", Access::kRead).path, start_ + "/Discs.dat");
  EXPECT_EQ(FailureOf(drives, "E:\\X", Access::kRead), 68);
}

TEST_F(DosDrivesTest, StartDirectoryOutsideCIsRefused) {
  fs::remove(start_ + "/dosdevices/c:");
  fs::create_directory_symlink(base_ + "/edrive", start_ + "/dosdevices/c:");
  std::string error;
  EXPECT_FALSE(DosDrives::Open(RealFs(), start_, &error).has_value());
  EXPECT_NE(error.find("ERROR: the start directory " + start_ + " lies outside drive C:"),
            std::string::npos)
      << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);

  fs::remove(start_ + "/dosdevices/c:");
  // A c: entry whose target does not exist says so, not that the start
  // directory lies outside it.
  fs::create_directory_symlink(base_ + "/nowhere", start_ + "/dosdevices/c:");
  error.clear();
  EXPECT_FALSE(DosDrives::Open(RealFs(), start_, &error).has_value());
  EXPECT_EQ(error, "ERROR: the c: entry of dosdevices leads to " + base_ +
                       "/nowhere, which does not exist");
}

TEST_F(DosDrivesTest, HostDirectoryComparesPrefixes) {
  DosDrives drives = OpenDrives();
  const std::string work = start_;
  EXPECT_EQ(drives.HostDirectory(""), work);
  EXPECT_EQ(drives.HostDirectory("C:\\BBS\\WORK\\"), work);
  EXPECT_EQ(drives.HostDirectory("c:/bbs/work"), work);
  EXPECT_EQ(drives.HostDirectory("C:"), work);
  EXPECT_EQ(drives.HostDirectory("..\\WORK\\"), work);
  EXPECT_EQ(drives.HostDirectory("C:\\DATA\\"), base_ + "/cdrive/Data");
  EXPECT_EQ(drives.HostDirectory("E:\\"), base_ + "/edrive");
  for (const char* nowhere : {"C:\\NODIR\\", "C:\\DATA\\README.TXT", "Q:\\", "F:\\", "A+B\\"}) {
    EXPECT_EQ(drives.HostDirectory(nowhere), std::nullopt) << nowhere;
  }
}

TEST_F(DosDrivesTest, SameDirectoryByPathOrIdentity) {
  DosDrives drives = OpenDrives();
  EXPECT_TRUE(drives.SameDirectory("C:\\DATA\\", "c:/data"));
  EXPECT_TRUE(drives.SameDirectory("", "C:\\BBS\\WORK\\"));
  EXPECT_FALSE(drives.SameDirectory("C:\\DATA\\", "C:\\"));
  EXPECT_FALSE(drives.SameDirectory("C:\\NODIR\\", "C:\\NODIR\\"));
  if (!test::RunningAsRoot()) GTEST_SKIP() << "a bind mount needs root";
  // One directory under two host paths.
  const std::string other = base_ + "/edrive/Mounted";
  fs::create_directory(other);
  if (system(("mount --bind " + base_ + "/cdrive/Data " + other + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no bind mount here";
  }
  // Undone lazily whatever the test's outcome (the drives may still hold the
  // directory open), and checked, so that no root run leaves a mount behind.
  struct Unmount {
    std::string path;
    ~Unmount() {
      if (umount2(path.c_str(), MNT_DETACH) != 0)
        ADD_FAILURE() << "cannot unmount " << path << ": " << std::strerror(errno);
    }
  } unmount{other};
  DosDrives again = OpenDrives();
  EXPECT_TRUE(again.SameDirectory("C:\\DATA\\", "E:\\MOUNTED\\"));
}

TEST_F(DosDrivesTest, ListingsAreKeptUntilForgotten) {
  DosDrives drives = OpenDrives();
  EXPECT_TRUE(drives.Resolve("C:\\DATA\\README.TXT", Access::kRead).exists);
  test::WriteFile(base_ + "/cdrive/Data/later.txt", "l");
  // The exact spelling is found at once; another spelling needs a new listing.
  EXPECT_TRUE(drives.Resolve("C:\\Data\\later.txt", Access::kRead).exists);
  EXPECT_FALSE(drives.Resolve("C:\\DATA\\LATER.TXT", Access::kRead).exists);
  drives.Directory(base_ + "/cdrive/Data").Changed();
  EXPECT_EQ(drives.Resolve("C:\\DATA\\LATER.TXT", Access::kRead).path,
            base_ + "/cdrive/Data/later.txt");
}

// The failure number `work` raises, or 0; `detail` gets the failure's detail.
template <typename Work>
int FailureIn(Work work, std::string* detail = nullptr) {
  try {
    work();
    return 0;
  } catch (const Failure& failure) {
    if (detail != nullptr) *detail = failure.detail();
    return failure.number();
  }
}

// A board in memory: the start directory /board/c/CV (C:\CV), discs below
// /cd mapped as D: and E:, a root-only file outside every drive, and a drive
// G: whose map entry leads through a link (/mnt -> /cd) the sysop made.
class MemoryDrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs_.AddFile("/board/c/CV/CORDVANE.CFG", "cfg");
    fs_.AddFile("/board/c/PB/TXT/WELCOME.ASC", "hello");
    fs_.AddFile("/board/c/PB/FILE.TXT", "board file");
    fs_.AddFile("/cd/d/DATA/DISC05.ID", "5");
    for (int i = 0; i < 5; ++i) fs_.AddFile("/cd/d/DATA/OTHER" + std::to_string(i) + ".TXT", "o");
    fs_.AddFile("/cd/d/GAMES/SETUP.EXE", "x");
    fs_.AddFile("/cd/e/docs/readme.txt", "r");
    fs_.AddFile("/cd/g/G.TXT", "g");
    fs_.AddFile("/outside/secret", "secret bytes", 0600);
    fs_.AddDirectory("/outside/dir");
    fs_.AddFile("/outside/dir/SECRET", "deep secret");
    fs_.AddLink("/mnt", "/cd");
    for (const char* entry : {"c:/board/c", "d:/cd/d", "e:/cd/e", "f:/cd/f", "g:/mnt/g"}) {
      fs_.AddLink(std::string("/board/c/CV/dosdevices/") + std::string(entry, 2), entry + 2);
    }
  }

  DosDrives OpenDrives() {
    std::string error;
    std::optional<DosDrives> drives = DosDrives::Open(fs_, "/board/c/CV", &error);
    EXPECT_TRUE(drives.has_value()) << error;
    if (!drives) std::abort();
    return std::move(*drives);
  }

  // Every call the drive layer made since the counts were reset.
  int AllCalls() const {
    int n = 0;
    for (int kind = 0; kind <= static_cast<int>(FsCall::kLink); ++kind) {
      n += fs_.Calls(static_cast<FsCall>(kind));
    }
    return n;
  }

  MemoryFs fs_;
};

TEST_F(MemoryDrivesTest, ProbesAskTheHostOnlyWhatNoListingTells) {
  struct Case {
    const char* name;
    int failure;
    int opens;
    int listings;
    int others;  // stats, closes, link reads
    const char* why;
  };
  const Case cases[] = {
      {"D:\\DATA\\DISC01.ID", 53, 1, 1, 0,
       "the folder's handle as spelled, the folder listed through it; the miss asks no more"},
      {"D:\\DATA\\DISC02.ID", 53, 0, 0, 0, "a miss in a kept listing costs nothing"},
      {"D:\\DATA\\DISC05.ID", 0, 0, 0, 1, "a hit costs one lstat through the folder's handle"},
      {"D:\\DATA\\DATA", 53, 0, 0, 0, "missing again"},
      {"D:\\NODIR\\X.ID", 76, 2, 1, 0, "exact try (the folder missing), then the root listed"},
      {"D:\\NODIR\\Y.ID", 76, 0, 0, 0, "a folder missing from a kept listing"},
      {"d:\\data\\disc05.id", 0, 0, 0, 1, "another spelling, from the kept listings"},
      {"D:\\GAMES\\SETUP.EXE", 0, 1, 1, 1,
       "spelled as on the host: its folder's handle and listing, then an lstat for its kind"},
      {"D:\\GAMES\\SETUP.EXE", 0, 0, 0, 1, "the folder's handle held, its kind asked again"},
      {"D:\\GAMES", 75, 0, 0, 0, "a folder where a file is wanted, as the listing says"},
      {"C:\\CV\\CORDVANE.CFG", 0, 1, 1, 1, "the folder's handle and listing, an lstat"},
      {"E:\\DOCS\\README.TXT", 0, 3, 2, 1, "exact try (the folder missing), both folders listed"},
      {"E:\\DOCS\\NOTE.TXT", 53, 0, 0, 0, "then nothing"},
  };
  DosDrives drives = OpenDrives();
  for (const Case& c : cases) {
    fs_.ResetCounts();
    EXPECT_EQ(TryOpenAndClose(drives, c.name), c.failure) << c.name;
    const int opens = fs_.Calls(FsCall::kOpen);
    const int listings = fs_.Calls(FsCall::kListDirectory);
    EXPECT_EQ(opens, c.opens) << c.name << ": " << c.why;
    EXPECT_EQ(listings, c.listings) << c.name << ": " << c.why;
    EXPECT_EQ(AllCalls() - opens - listings, c.others) << c.name << ": " << c.why;
    EXPECT_EQ(fs_.OpenFiles(), 0) << c.name;  // only directory handles stay open
  }
}

TEST_F(MemoryDrivesTest, EachMapEntryAndRootIsAskedForOnce) {
  DosDrives drives = OpenDrives();
  // One link read for each of the five entries, the start directory's parts
  // one each; the roots are taken as their entries read.
  EXPECT_EQ(fs_.Calls(FsCall::kReadLink), 5 + 3);
  fs_.ResetCounts();
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(TryOpenAndClose(drives, "D:\\DATA\\DISC05.ID"), 0);
    EXPECT_EQ(TryOpenAndClose(drives, "E:\\DOCS\\README.TXT"), 0);
    EXPECT_EQ(TryOpenAndClose(drives, "F:\\X.ID"), 53);  // a root that is missing
    EXPECT_EQ(TryOpenAndClose(drives, "G:\\G.TXT"), 0);  // a root through the sysop's link
    if (round == 0) fs_.ResetCounts();
  }
  // The second round asks each file's kind again and nothing more: one
  // lstat each through the handle of its folder, held since the first.
  EXPECT_EQ(fs_.Calls(FsCall::kReadLink), 0);
  EXPECT_EQ(AllCalls(), 3);
  EXPECT_EQ(drives.facts().Root(7), "/cd/g");
  EXPECT_EQ(drives.Resolve("G:\\G.TXT", Access::kRead).path, "/cd/g/G.TXT");
}

TEST_F(MemoryDrivesTest, LinksAreFollowedOnlyAsThePolicyAllows) {
  constexpr uid_t kSysop = 1000;  // the effective user
  constexpr uid_t kOther = 1001;
  // The folders links stand in: TXT the running user's own, HIS another
  // user's (0755), PUB everyone's (0777), TMP everyone's but sticky (1777, root's).
  struct Case {
    const char* where;   // host path of the link
    const char* target;  // its text
    uid_t owner;
    const char* dos_name;  // a name that leads through it
    bool followed;
    const char* leads_to;  // host path the name resolves to when followed
  };
  const Case cases[] = {
      // In the running user's folder: whoever owns the link, as its folder's owner put it.
      {"/board/c/PB/TXT/OWN.TXT", "/outside/secret", kSysop, "C:\\PB\\TXT\\OWN.TXT", true,
       "/outside/secret"},
      {"/board/c/PB/TXT/OTHER.TXT", "/outside/secret", kOther, "C:\\PB\\TXT\\OTHER.TXT", true,
       "/outside/secret"},
      // In another user's folder: only to that user's own files, whoever owns the link.
      {"/board/c/PB/HIS/OTHER.TXT", "/outside/secret", kOther, "C:\\PB\\HIS\\OTHER.TXT", false, ""},
      {"/board/c/PB/HIS/ROOTS.TXT", "/outside/secret", 0, "C:\\PB\\HIS\\ROOTS.TXT", false, ""},
      {"/board/c/PB/HIS/DISC.TXT", "/cd/d/DATA/DISC05.ID", kOther, "C:\\PB\\HIS\\DISC.TXT", false,
       ""},
      {"/board/c/PB/HIS/UP.TXT", "../FILE.TXT", kOther, "c:\\pb\\his\\up.txt", false, ""},
      {"/board/c/PB/HIS/HIS.TXT", "/outside/his", kOther, "C:\\PB\\HIS\\HIS.TXT", true,
       "/outside/his"},
      {"/board/c/PB/HIS/ESCAPE.TXT", "../../../../outside/secret", kOther,
       "C:\\PB\\HIS\\ESCAPE.TXT", false, ""},
      // Root's links on a disc stay on it: inside D: followed, off it not.
      {"/cd/d/DATA/IN.ID", "DISC05.ID", 0, "D:\\DATA\\IN.ID", true, "/cd/d/DATA/DISC05.ID"},
      {"/cd/d/DATA/OFF.ID", "/board/c/PB/FILE.TXT", 0, "D:\\DATA\\OFF.ID", false, ""},
      {"/board/c/PB/HIS/ODIR", "/outside/dir", kOther, "C:\\PB\\HIS\\ODIR\\SECRET", false, ""},
      {"/board/c/PB/MYDIR", "/outside/dir", kOther, "C:\\PB\\MYDIR\\SECRET", true,
       "/outside/dir/SECRET"},
      {"/board/c/PB/HIS/DDIR", "/cd/d/DATA", kOther, "C:\\PB\\HIS\\DDIR\\DISC05.ID", false, ""},
      {"/board/c/PB/TXT/HOP.TXT", "/board/c/PB/HIS/OTHER.TXT", kSysop, "C:\\PB\\TXT\\HOP.TXT",
       false, ""},  // the sysop's link to a link refused in its own folder
      {"/board/c/PB/HIS/VIA.TXT", "/board/c/PB/TXT/OWN.TXT", kOther, "C:\\PB\\HIS\\VIA.TXT", false,
       ""},  // through the sysop's own link to what the folder's owner does not own
      // Everyone's folder: no link; a sticky one as fs.protected_symlinks has it.
      {"/board/c/PB/PUB/ANY.TXT", "/outside/secret", kSysop, "C:\\PB\\PUB\\ANY.TXT", false, ""},
      {"/board/c/PB/TMP/MINE.TXT", "/outside/secret", kSysop, "C:\\PB\\TMP\\MINE.TXT", true,
       "/outside/secret"},
      {"/board/c/PB/TMP/ROOTS.TXT", "/outside/secret", 0, "C:\\PB\\TMP\\ROOTS.TXT", true,
       "/outside/secret"},
      {"/board/c/PB/TMP/THEIRS.TXT", "/outside/his", kOther, "C:\\PB\\TMP\\THEIRS.TXT", false, ""},
  };
  fs_.AddFile("/outside/his", "his own");
  fs_.SetOwner("/outside/his", kOther, kOther);
  fs_.AddDirectory("/board/c/PB/HIS");
  fs_.SetOwner("/board/c/PB/HIS", kOther, kOther);
  fs_.AddDirectory("/board/c/PB/PUB", 0777);
  fs_.AddDirectory("/board/c/PB/TMP", 01777);
  fs_.SetOwner("/board/c/PB/TMP", 0, 0);
  for (const Case& c : cases) {
    fs_.AddLink(c.where, c.target);
    fs_.SetOwner(c.where, c.owner, c.owner);
  }
  DosDrives drives = OpenDrives();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos_name);
    const bool on_the_way = std::string_view(c.where).find("DIR") != std::string_view::npos;
    for (int pass = 0; pass < 2; ++pass) {  // the exact try, then from kept listings
      EXPECT_EQ(TryOpenAndClose(drives, c.dos_name), c.followed ? 0 : on_the_way ? 76 : 53);
    }
    std::string detail;
    if (c.followed) {
      EXPECT_EQ(drives.Resolve(c.dos_name, Access::kRead).path, c.leads_to);
      EXPECT_EQ(
          FailureIn([&] { EXPECT_EQ(drives.ResolveForReplacing(c.dos_name).path, c.leads_to); }),
          0);
      continue;
    }
    std::string refusal;
    EXPECT_EQ(drives.Probe(c.dos_name, &refusal), on_the_way ? 76 : 53);
    EXPECT_NE(refusal.find("not followed"), std::string::npos) << refusal;
    EXPECT_EQ(FailureIn([&] { drives.Resolve(c.dos_name, Access::kWrite); }, &detail), 75);
    EXPECT_EQ(detail, refusal);
    EXPECT_EQ(FailureIn([&] { ReplacementFile file(drives, c.dos_name); }, &detail), 75);
    // Read, the name is not there, and the detail line says which link was
    // not followed rather than that nothing is there.
    EXPECT_EQ(FailureIn([&] { InputFile file(drives, c.dos_name); }, &detail),
              on_the_way ? 76 : 53);
    EXPECT_EQ(detail, refusal);
    EXPECT_NE(detail.find("not followed"), std::string::npos) << detail;
    if (!on_the_way) {
      const ResolvedName read = drives.Resolve(c.dos_name, Access::kRead);
      EXPECT_FALSE(read.exists);
      EXPECT_EQ(read.refusal, refusal);
    }
  }
  // A refusal belongs to the lookup that met it: the next one tells its own.
  std::string refusal = "left over";
  EXPECT_EQ(drives.Probe("C:\\PB\\NOSUCH.TXT", &refusal), 53);
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(drives.Resolve("C:\\PB\\NOSUCH.TXT", Access::kRead).refusal, "");
  EXPECT_EQ(fs_.Contents("/outside/secret"), "secret bytes");
  EXPECT_EQ(fs_.List("/board/c/PB/HIS").size(), 9u);  // the links, nothing new
  EXPECT_EQ(drives.Resolve("C:\\PB\\HIS\\OTHER.TXT", Access::kRead).refusal,
            "C:\\PB\\HIS\\OTHER.TXT is a link to /outside/secret in a folder uid 1001 may "
            "change, to what uid 1000 owns: not followed");
  EXPECT_EQ(drives.Resolve("C:\\PB\\PUB\\ANY.TXT", Access::kRead).refusal,
            "C:\\PB\\PUB\\ANY.TXT is a link to /outside/secret in a folder others may change "
            "(mode 0777): not followed");
  EXPECT_EQ(drives.Resolve("C:\\PB\\TMP\\THEIRS.TXT", Access::kRead).refusal,
            "C:\\PB\\TMP\\THEIRS.TXT is a link to /outside/his of uid 1001 in a sticky folder of "
            "uid 0: not followed");
  EXPECT_EQ(
      drives.Resolve("D:\\DATA\\OFF.ID", Access::kRead).refusal,
      "D:\\DATA\\OFF.ID is a link to /board/c/PB/FILE.TXT outside drive D: (/cd/d): not followed");
}

TEST_F(MemoryDrivesTest, DanglingLinksAndLoops) {
  fs_.AddLink("/board/c/PB/TXT/NEW.ANS", "LATER.ANS");          // inside, the user's
  fs_.AddLink("/board/c/PB/HIS/GONE.ANS", "/outside/nothing");  // outside, in another's folder
  fs_.SetOwner("/board/c/PB/HIS", 1001, 1001);
  fs_.AddLink("/board/c/PB/TXT/NODIR.ANS", "/board/c/NOWHERE/X.ANS");  // its folder missing
  fs_.AddLink("/board/c/PB/TXT/LOOP1", "LOOP2");
  fs_.AddLink("/board/c/PB/TXT/LOOP2", "LOOP1");
  DosDrives drives = OpenDrives();
  struct Case {
    const char* name;
    int probe;
    int replace;  // failure of ResolveForReplacing
  };
  const Case cases[] = {
      {"C:\\PB\\TXT\\NEW.ANS", 53, 0},    {"C:\\PB\\HIS\\GONE.ANS", 53, 75},
      {"C:\\PB\\TXT\\NODIR.ANS", 53, 76}, {"C:\\PB\\TXT\\LOOP1", 53, 75},
      {"C:\\PB\\TXT\\LOOP1\\X", 76, 76},
  };
  std::string gone;
  for (const Case& c : cases) {
    EXPECT_EQ(TryOpenAndClose(drives, c.name), c.probe) << c.name;
    std::string detail;
    EXPECT_EQ(FailureIn([&] { drives.ResolveForReplacing(c.name); }, &detail), c.replace) << c.name;
    if (std::string_view(c.name).ends_with("GONE.ANS")) gone = detail;
  }
  ResolvedName later = drives.ResolveForReplacing("C:\\PB\\TXT\\NEW.ANS");
  EXPECT_EQ(later.path, "/board/c/PB/TXT/LATER.ANS");
  EXPECT_FALSE(later.exists);
  EXPECT_NE(gone.find("GONE.ANS is a link to /outside/nothing"), std::string::npos) << gone;
}

// The two attacks on a board, on the real file system: as root, with the
// links in a folder another user owns and leading outside the board: that
// user's link, and root's own link the user renamed into the folder.
TEST_F(DosDrivesTest, AnotherUsersLinksDoNotSteerARootRun) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "needs root to give links away";
  const std::string outside = base_ + "/outside";
  test::WriteFile(outside + "/target", "not to be replaced");
  test::WriteFile(outside + "/root-only", "root's secret");
  ASSERT_EQ(chmod((outside + "/root-only").c_str(), 0600), 0);
  const std::string txt = base_ + "/cdrive/PB/TXT";
  fs::create_directories(txt);
  ASSERT_EQ(chown(txt.c_str(), 1001, 1001), 0);
  fs::create_symlink(outside + "/target", txt + "/CORDVANE.ASC");
  ASSERT_EQ(lchown((txt + "/CORDVANE.ASC").c_str(), 1001, 1001), 0);
  fs::create_symlink(outside + "/root-only", txt + "/CORDVANE.ANS");  // root's own
  DosDrives drives = OpenDrives();

  // The screen is not written through the planted link.
  std::string detail;
  EXPECT_EQ(FailureIn(
                [&] {
                  ReplacementFile screen(drives, "C:\\PB\\TXT\\CORDVANE.ASC");
                  screen.Write("screen");
                  screen.Commit();
                },
                &detail),
            75);
  EXPECT_EQ(detail,
            "C:\\PB\\TXT\\CORDVANE.ASC is a link to " + outside +
                "/target in a folder uid 1001 may change, to what uid 0 owns: not followed");
  EXPECT_EQ(test::ReadFile(outside + "/target"), "not to be replaced");
  EXPECT_EQ(test::ListDir(txt), (std::vector<std::string>{"CORDVANE.ANS", "CORDVANE.ASC"}));
  EXPECT_EQ(test::ListDir(outside), (std::vector<std::string>{"root-only", "target"}));

  // Root's link to a root-only file, in the other user's folder, reads as missing.
  EXPECT_EQ(FailureIn([&] { InputFile ansi(drives, "C:\\PB\\TXT\\CORDVANE.ANS"); }, &detail), 53);
  EXPECT_NE(detail.find("C:\\PB\\TXT\\CORDVANE.ANS is a link to " + outside +
                        "/root-only in a folder uid 1001 may change"),
            std::string::npos)
      << detail;

  // With the folder root's own again, the same link is followed.
  ASSERT_EQ(chown(txt.c_str(), 0, 0), 0);
  DosDrives again = OpenDrives();
  InputFile ansi(again, "C:\\PB\\TXT\\CORDVANE.ANS");
  EXPECT_EQ(ansi.ReadByte(), 'r');
}

}  // namespace
}  // namespace cord
