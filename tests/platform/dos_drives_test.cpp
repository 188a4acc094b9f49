#include "platform/dos_drives.h"
#include "platform/posix_fs.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "base/failure.h"
#include "kit/files.h"
#include "kit/scratch_dir.h"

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
      HostName host = drives.Resolve(c.dos_name, access);
      EXPECT_EQ(host.path, base_ + "/" + c.host) << c.dos_name;
      EXPECT_EQ(host.exists, c.exists) << c.dos_name;
      if (c.dos_path != nullptr) {
        EXPECT_EQ(host.dos_path, c.dos_path) << c.dos_name;
      }
    }
  }
  HostName host = drives.Resolve("c:\\data\\new.txt", Access::kWrite);
  EXPECT_EQ(host.directory, base_ + "/cdrive/Data");
}

TEST_F(DosDrivesTest, RefusesMalformedNames) {
  const std::string refused[] = {
      "A\"B", "A+B", "A,B", "A;B", "A<B", "A=B", "A>B", "A[B", "A]B", "A|B",
      "A\x01", std::string("A\0B", 3), "A\tB", "\x1F", "C:A:B", "1:X", ":X", "AB:", "C::",
      "", "   ",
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
      {"Q:\\X", Access::kRead, 68},          {"q:x", Access::kWrite, 68},
      {"C:\\NODIR\\X", Access::kRead, 76},    {"NODIR\\X", Access::kWrite, 76},
      {"C:\\PLAIN\\X", Access::kRead, 76},    {"C:\\DATA\\README.TXT\\X", Access::kRead, 76},
      {"F:\\X", Access::kRead, 53},           {"F:\\X", Access::kWrite, 71},
      {"f:x", Access::kRead, 53},             {"F:", Access::kWrite, 71},
  };
  DosDrives drives = OpenDrives();
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf(drives, c.dos_name, c.access), c.failure) << c.dos_name;
  }
}

TEST_F(DosDrivesTest, MapsLettersAndRoots) {
  DosDrives drives = OpenDrives();
  EXPECT_EQ(drives.Root(3), base_ + "/cdrive");
  EXPECT_EQ(drives.Root(4), start_ + "/dosdevices/d:");
  EXPECT_EQ(drives.Root(5), base_ + "/edrive");
  EXPECT_EQ(drives.Root(6), base_ + "/nowhere");  // dangling, but mapped
  for (int drive : {0, 1, 2, 7, 26, 27}) EXPECT_EQ(drives.Root(drive), std::nullopt) << drive;
}

TEST_F(DosDrivesTest, WithoutAMapTheStartDirectoryIsTheRootOfC) {
  fs::remove_all(start_ + "/dosdevices");
  DosDrives drives = OpenDrives();
  EXPECT_EQ(drives.Root(3), start_);
  HostName host = drives.Resolve("cordvane.cfg", Access::kRead);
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
  fs::create_directory_symlink(base_ + "/nowhere", start_ + "/dosdevices/c:");
  error.clear();
  EXPECT_FALSE(DosDrives::Open(RealFs(), start_, &error).has_value());
  EXPECT_NE(error.find("outside drive C:"), std::string::npos) << error;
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

TEST_F(DosDrivesTest, ListingsAreKeptUntilForgotten) {
  DosDrives drives = OpenDrives();
  EXPECT_TRUE(drives.Resolve("C:\\DATA\\README.TXT", Access::kRead).exists);
  test::WriteFile(base_ + "/cdrive/Data/later.txt", "l");
  // The exact spelling is found at once; another spelling needs a new listing.
  EXPECT_TRUE(drives.Resolve("C:\\Data\\later.txt", Access::kRead).exists);
  EXPECT_FALSE(drives.Resolve("C:\\DATA\\LATER.TXT", Access::kRead).exists);
  drives.ForgetListings();
  EXPECT_EQ(drives.Resolve("C:\\DATA\\LATER.TXT", Access::kRead).path,
            base_ + "/cdrive/Data/later.txt");
}

}  // namespace
}  // namespace cord
