// SPDX-License-Identifier: MIT
// DOSBox as the oracle: the names a real DOS finds on a host directory are
// the names the DOS-name rules find there, but for the documented deviations.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_drives.h"
#include "dos/dos_short_names.h"
#include "dos/iso_image.h"
#include "kit/dosbox.h"
#include "kit/files.h"
#include "kit/iso_builder.h"
#include "kit/scratch_dir.h"
#include "platform/posix_fs.h"

namespace cord {
namespace {

// The listing of host directory `path` in the host's order, as DOSBox reads it.
std::vector<DirEntry> HostListing(const std::string& path) {
  std::vector<DirEntry> listing;
  int fd = RealFs().Open(path, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return listing;
  RealFs().ListDirectory(fd, &listing);
  RealFs().Close(fd);
  return listing;
}

// The listing of a folder given by the entry names on the way to it from
// the drive's root; nothing when there is no such folder.
using ListingOf =
    std::function<std::optional<std::vector<DirEntry>>(const std::vector<std::string>&)>;

// Whether DOS path `typed` (below the root, "\" between parts) is found by
// the DOS-name rules, one part at a time, each in its folder's listing; ".."
// at the root stays there.
bool RulesFind(const ListingOf& listing_of, const std::string& typed) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = typed.find('\\', start);
    parts.push_back(typed.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<std::string> way;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (parts[i] == "." || parts[i] == "..") {
      if (parts[i] == ".." && !way.empty()) way.pop_back();
      if (last) return true;
      continue;
    }
    std::optional<std::vector<DirEntry>> listing = listing_of(way);
    if (!listing) return false;
    DosDirectoryNames names(std::move(*listing));
    DosNameMatch match = names.Find(parts[i]);
    if (last) return match.kind == DosNameMatch::kEntry || match.kind == DosNameMatch::kNul;
    if (match.kind != DosNameMatch::kEntry) return false;
    const DirEntry& entry = names.entries()[match.index];
    if (entry.type != DT_DIR) return false;
    way.push_back(entry.name);
  }
  return false;
}

// Listings read from the host directory `root`.
ListingOf HostListings(const std::string& root) {
  return [root](const std::vector<std::string>& way) -> std::optional<std::vector<DirEntry>> {
    std::string path = root;
    for (const std::string& part : way) path += "/" + part;
    return HostListing(path);
  };
}

// Listings of a disc's tree.
ListingOf TreeListings(const IsoTree& tree) {
  return [&tree](const std::vector<std::string>& way) -> std::optional<std::vector<DirEntry>> {
    std::string key;
    for (const std::string& part : way) key += (key.empty() ? "" : "\\") + part;
    auto found = tree.listings.find(key);
    if (found == tree.listings.end()) return std::nullopt;
    return found->second;
  };
}

// The drive layer's probe of D:\`typed` on the drive mapped to host `root`
// (a folder or an image): its failure for each name, 0 when it is there.
std::vector<int> DrivesProbe(const std::string& root, const std::vector<std::string>& typed) {
  test::ScratchDir start;
  mkdir((start / "dosdevices").c_str(), 0755);
  EXPECT_EQ(symlink(root.c_str(), (start / "dosdevices/d:").c_str()), 0);
  std::string error;
  std::optional<DosDrives> drives = DosDrives::Open(RealFs(), start.path(), &error);
  EXPECT_TRUE(drives.has_value()) << error;
  std::vector<int> failures;
  for (const std::string& name : typed)
    failures.push_back(drives ? drives->Probe("D:\\" + name) : -1);
  return failures;
}

// Whether the drive layer finds D:\`typed`, as DOS's IF EXIST does: a file
// there, or a folder (which the probe refuses as a file, 75).
std::vector<bool> DrivesFind(const std::string& root, const std::vector<std::string>& typed) {
  std::vector<bool> found;
  for (int failure : DrivesProbe(root, typed)) found.push_back(failure == 0 || failure == 75);
  return found;
}

// The probe's answers as the DOS error an open gives: 0 opened, 2 file not
// found, 3 path not found, 5 access denied (a folder); -1 for any other.
std::vector<int> DrivesOpen(const std::string& root, const std::vector<std::string>& typed) {
  std::vector<int> answers;
  for (int failure : DrivesProbe(root, typed)) {
    answers.push_back(failure == 0    ? 0
                      : failure == 53 ? 2
                      : failure == 76 ? 3
                      : failure == 75 ? 5
                                      : -1);
  }
  return answers;
}

class DosBoxNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dosbox_ = test::FindProgram("dosbox");
    if (dosbox_.empty()) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
  }
  std::string dosbox_;
};

// A typed name and whether the rules are meant to answer otherwise than DOS.
struct Probe {
  const char* typed;
  bool deviation = false;
};

TEST_F(DosBoxNamesTest, HostDirectoryNamesAreWhatDosFinds) {
  test::ScratchDir scratch;
  const std::string d = scratch / "d";
  for (const char* name : {"LongFileName.txt",
                           "LongFileNameB.txt",
                           "LongFileNameC.txt",
                           "longfilea.txt",
                           "two words.txt",
                           "ABCDEFGH.IJKL",
                           "ABCDEFGHIJ.TXT",
                           "trail.",
                           "noext",
                           "plain.txt",
                           "README.TXT",
                           "readme.txt",
                           "x.tar.gz",
                           "my.file.name.txt",
                           "e.e.e",
                           ".hidden",
                           "Long Directory/inner file.txt",
                           "SUB/LongInnerName.txt",
                           "SUB/Deep Folder/x.txt",
                           "SUB/inner.txt",
                           "short.c"}) {
    test::WriteFile(d + "/" + name, "x");
  }
  for (int i = 1; i <= 11; ++i)
    test::WriteFile(d + "/Many Names " + std::to_string(i) + ".dat", "x");
  mkdir((d + "/Empty").c_str(), 0755);

  const Probe probes[] = {
      {"LONGFI~1.TXT"},
      {"LONGFI~2.TXT"},
      {"LONGFI~3.TXT"},
      {"LONGFI~4.TXT"},
      {"LONGFI~5.TXT"},
      {"TWOWOR~1.TXT"},
      {"TWOWOR~2.TXT"},
      {"ABCDEF~1.IJK"},
      {"ABCDEF~2.TXT"},
      {"ABCDEF~3.TXT"},
      {"ABCDEFGH.IJK"},
      {"ABCDEFGHIJ.TXT", true},
      {"ABCDEFGH.TXT"},
      {"TRAIL"},
      {"TRAIL."},
      {"NOEXT"},
      {"NOEXT."},
      {"noext"},
      {"NOEXT.."},
      {"PLAIN.TXT"},
      {"plain.txt"},
      {"PLAIN.TX"},
      {"README.TXT"},
      {"README~1.TXT"},
      {"README~2.TXT"},
      {"X~1.GZ"},
      {"MY~1.TXT"},
      {"HIDDEN~1"},
      {"E.E.E", true},
      {"x.tar.gz", true},
      {"LongFileName.txt", true},
      {"LONGFILENAME.TXT", true},
      {"LONGFILE.TXT"},
      {"SHORT.C"},
      {"SHORT.CPP"},
      {"SHORT"},
      {"LONGDI~1"},
      {"LONGDI~1\\NUL"},
      {"LONGDI~1\\INNERF~1.TXT"},
      {"LONGDI~1\\INNER.TXT"},
      {"SUB"},
      {"SUB\\NUL"},
      {"SUB\\NUL.TXT"},
      {"SUB\\INNER.TXT"},
      {"SUB\\LONGIN~1.TXT"},
      {"SUB\\DEEPFO~1\\NUL"},
      {"SUB\\DEEPFO~1\\X.TXT"},
      {"SUB\\DEEPFO~1\\Y.TXT"},
      {"SUB\\LONGIN~1.TXT\\NUL"},
      {"SUB\\..\\NOEXT"},
      {"EMPTY\\NUL"},
      {"NOSUCH\\NUL"},
      {"PLAIN.TXT\\NUL"},
      {"NUL"},
      {"CON", true},
      {"AUX", true},
      {"PRN", true},
      {"MANYNA~1.DAT"},
      {"MANYNA~9.DAT"},
      {"MANYN~10.DAT"},
      {"MANYN~11.DAT"},
      {"MANYN~12.DAT"},
  };
  std::vector<std::string> typed;
  for (const Probe& probe : probes) typed.push_back(probe.typed);
  std::vector<bool> dos = test::DosBoxFinds(dosbox_, test::DosBoxDrive::kDirectory, d, typed);
  const std::vector<bool> drives = DrivesFind(d, typed);
  int found = 0;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    found += dos[i] ? 1 : 0;
    EXPECT_EQ(RulesFind(HostListings(d), typed[i]), probes[i].deviation ? !dos[i] : dos[i])
        << typed[i] << (dos[i] ? ": DOSBox finds it" : ": DOSBox does not find it");
    EXPECT_EQ(drives[i], probes[i].deviation ? !dos[i] : dos[i])
        << typed[i] << ", probed through the drive layer" << (dos[i] ? ": DOSBox finds it" : "");
  }
  // The oracle answered both ways, so a batch file that did nothing shows.
  EXPECT_GT(found, 20);
  EXPECT_LT(found, static_cast<int>(typed.size()) - 10);
}

TEST_F(DosBoxNamesTest, ImageNamesAreWhatDosFinds) {
  const std::string genisoimage = test::FindProgram("genisoimage");
  if (genisoimage.empty())
    GTEST_SKIP() << "genisoimage is not installed (Debian package genisoimage)";
  test::ScratchDir scratch;
  const std::string image = scratch / "disc.iso";
  test::WriteSampleDisc(scratch / "disc", 30, 1 << 20);
  test::MakeImage(genisoimage, scratch / "disc", image);
  int fd = RealFs().Open(image, O_RDONLY);
  ASSERT_GE(fd, 0);
  IsoImage disc = ReadIsoImage(RealFs(), fd);
  RealFs().Close(fd);
  ASSERT_EQ(disc.status, IsoImage::kRead) << disc.reason;

  // Every folder shows what DOS lists there, no more and no less.
  std::vector<std::string> folders;
  for (const auto& [folder, listing] : disc.tree.listings) folders.push_back(folder);
  std::vector<std::vector<std::string>> shown =
      test::DosBoxLists(dosbox_, test::DosBoxDrive::kIsoImage, image, folders);
  for (std::size_t i = 0; i < folders.size(); ++i) {
    std::vector<std::string> ours;
    for (const DirEntry& entry : disc.tree.listings.at(folders[i])) ours.push_back(entry.name);
    std::sort(shown[i].begin(), shown[i].end());
    EXPECT_EQ(ours, shown[i]) << "D:\\" << folders[i];
  }

  // Each name found, NUL in each folder, and names a host shows for the
  // disc that DOS does not.
  std::vector<std::string> typed = {"LongFileName.txt",
                                    "LONGFI~1.TXT",
                                    "LONGFILENAME.TXT",
                                    "TWOWOR~1.TXT",
                                    "A.B.C",
                                    "X.TAR.GZ",
                                    "X~1.GZ",
                                    "ABCDEFGHIJKL.MNOP",
                                    "ABCDEF~1.MNO",
                                    "SHAREWARE\\NUL",
                                    "ShareWare\\read_me_please.txt",
                                    "SHAREWAR\\READ_ME_PLEASE.TXT",
                                    "SHAREWAR\\LONGDI~1\\NUL",
                                    "SHAREWAR\\A\\B\\C\\D\\E\\F\\G\\H\\NUL",
                                    "NOSUCH\\NUL",
                                    "README\\NUL",
                                    "NUL",
                                    "MANY\\FILE0030.DAT",
                                    "BIG\\HUGE.BIN\\NUL"};
  for (const auto& [folder, listing] : disc.tree.listings) {
    const std::string prefix = folder.empty() ? "" : folder + "\\";
    typed.push_back(prefix + "NUL");
    for (const DirEntry& entry : listing) typed.push_back(prefix + entry.name);
  }
  ASSERT_GE(typed.size(), 40u);
  std::vector<bool> dos = test::DosBoxFinds(dosbox_, test::DosBoxDrive::kIsoImage, image, typed);
  const std::vector<bool> drives = DrivesFind(image, typed);
  int found = 0;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    found += dos[i] ? 1 : 0;
    EXPECT_EQ(RulesFind(TreeListings(disc.tree), typed[i]), dos[i])
        << typed[i] << (dos[i] ? ": DOSBox finds it" : ": DOSBox does not find it");
    EXPECT_EQ(drives[i], dos[i]) << typed[i] << ", probed through the image drive"
                                 << (dos[i] ? ": DOSBox finds it" : "");
  }
  EXPECT_GT(found, 40);
}

// Compares the drive layer's answers with DOSBox's opens of the same names,
// each probe's deviation meant to differ.
void ExpectSameOpens(const std::vector<Probe>& probes, const std::vector<int>& dos,
                     const std::vector<int>& drives, const std::string& where) {
  for (std::size_t i = 0; i < probes.size(); ++i) {
    if (probes[i].deviation) {
      EXPECT_NE(drives[i], dos[i]) << where << probes[i].typed << ": DOSBox answers " << dos[i]
                                   << ", a documented deviation";
    } else {
      EXPECT_EQ(drives[i], dos[i]) << where << probes[i].typed << ": DOSBox answers " << dos[i];
    }
  }
}

TEST_F(DosBoxNamesTest, BlanksAndDotsOpenWhatDosOpens) {
  test::ScratchDir scratch;
  const std::string d = scratch / "d";
  for (const char* name : {"GAMES.ID", "SUB/IN.TXT", ".3P", "..ME", ".a.b", "ab.cd.", "x.y.",
                           ".hidden", "....", "two words.txt", "Long Dir/f.txt",
                           "n\x82"
                           "e.txt"}) {
    test::WriteFile(d + "/" + name, "x");
  }
  const std::vector<Probe> probes = {
      // Blanks are dropped from a typed name, in folders and devices too.
      {"GAMES.ID"},
      {"G AMES.ID"},
      {"GAMES .ID"},
      {"GAMES.I D"},
      {"G A M E S . I D"},
      {"S UB\\IN.TXT"},
      {"SUB \\IN.TXT"},
      {"S UB\\N UL"},
      {"SU B"},
      {"N UL.TXT"},
      {"TWOWOR~1.TXT"},
      {"TWO WOR~1.TXT"},
      {"two words.txt", true},  // the whole host name, found here
      {"LONGDI~1\\F.TXT"},
      {"Long Dir\\f.txt", true},
      // Names that begin with a dot; one trailing dot.
      {".3P"},
      {".3p"},
      {". 3P"},
      {"3P"},
      {"..ME", true},  // the whole host name, found here
      {".A.B", true},
      {"AB.CD"},
      {"ab.cd"},
      {"AB.CD.", true},  // the whole host name, found here
      {"X.Y"},
      {"X.Y.", true},
      {"...."},  // dots only: the folder above, as `..`
      {"..."},
      {"...\\GAMES.ID"},
      {"SUB\\...\\GAMES.ID"},
      {"SUB\\. .\\GAMES.ID"},
      {"HIDDEN~1"},
      {".HIDDEN", true},
      {".HID"},
      // What is not there, a file as a folder, a folder as a file.
      {"NOPE"},
      {"NOPE\\X"},
      {"GAMES.ID\\X"},
      {"SUB"},
      {"SUB\\NUL"},
      // Bytes 80h and above: DOSBox reaches none (path not found); here
      // they match the host's bytes as they are.
      {"N\x82"
       "E.TXT",
       true},
      {"CAF\x82.TXT", true},
      {"CON", true},  // the console in DOS, nothing here
  };
  std::vector<std::string> typed;
  for (const Probe& probe : probes) typed.push_back(probe.typed);
  const std::vector<int> dos = test::DosBoxOpens(dosbox_, test::DosBoxDrive::kDirectory, d, typed);
  ExpectSameOpens(probes, dos, DrivesOpen(d, typed), "D:\\");
  // The oracle answered each way, so a batch file that did nothing shows.
  for (int error : {0, 2, 3, 5}) EXPECT_NE(std::count(dos.begin(), dos.end(), error), 0) << error;
}

TEST_F(DosBoxNamesTest, LevelTwoImageNamesAreWhatDosShowsAndOpens) {
  const std::string genisoimage = test::FindProgram("genisoimage");
  if (genisoimage.empty())
    GTEST_SKIP() << "genisoimage is not installed (Debian package genisoimage)";
  test::ScratchDir scratch;
  const std::string folder = scratch / "disc";
  for (const char* name : {"LongFileName.txt", "LongFileNameB.txt", "ABCDEFGHI.TXT",
                           "ABCDEFGHI.PQRS", "ABCDEFGHI.PQRST", "ABCDEFGHI.TX", "A.BCDE",
                           "ABC.DEFGHIJKLMNOPQ", "lowername", "ABCDEFGHIJKL.MNOP", "short.txt",
                           "LongFolderName/Inner.txt", "ABCDEFGHI.XYZ/IN.TXT", "SHORT/F.TXT"}) {
    test::WriteFile(folder + "/" + name, "x");
  }
  const std::string image = scratch / "level2.iso";
  test::MakeImage(genisoimage, folder, image, {"-iso-level", "2"});
  int fd = RealFs().Open(image, O_RDONLY);
  ASSERT_GE(fd, 0);
  IsoImage disc = ReadIsoImage(RealFs(), fd);
  RealFs().Close(fd);
  ASSERT_EQ(disc.status, IsoImage::kRead) << disc.reason;

  // The names DOS lists in the folders it can enter (two long names show
  // alike there: once here).
  const std::vector<std::string> folders = {"", "ABCDEFGH.YZZ", "SHORT"};
  std::vector<std::vector<std::string>> shown =
      test::DosBoxLists(dosbox_, test::DosBoxDrive::kIsoImage, image, folders);
  for (std::size_t i = 0; i < folders.size(); ++i) {
    std::vector<std::string> ours;
    ASSERT_EQ(disc.tree.listings.count(folders[i]), 1u) << folders[i];
    for (const DirEntry& entry : disc.tree.listings.at(folders[i])) ours.push_back(entry.name);
    std::sort(shown[i].begin(), shown[i].end());
    shown[i].erase(std::unique(shown[i].begin(), shown[i].end()), shown[i].end());
    EXPECT_EQ(ours, shown[i]) << "D:\\" << folders[i];
  }

  const std::vector<Probe> probes = {
      {"LONGFILE.TXT"},
      {"LongFileName.txt"},  // cut to LONGFILE.TXT by DOS itself
      {"LONGFILENAMEB.TXT"},
      {"LONGFI~1.TXT"},
      {"ABCDEFGH.XTT"},
      {"ABCDEFGH.TXT"},
      {"ABCDEFGHI.TXT"},
      {"ABCDEFGH.PRR"},
      {"ABCDEFGH.PQR"},
      {"ABCDEFGH.TX"},
      {"A.BCDE"},  // shown so, reached by no name
      {"A.BCD"},
      {"ABC.DEF"},
      {"LOWERNAME"},
      {"LOWERNAM"},
      {"ABCDEFGH.MNO"},
      {"ABCDEFGHIJKL.MNOP"},
      {"SHORT.TXT"},
      {"short.txt"},
      // A folder of no 8.3 name is neither opened nor entered; one of an
      // 8.3 name is refused as a file, as on any drive.
      {"LONGFOLDERNAME"},
      {"LONGFOLDERNA"},
      {"LONGFOLD"},
      {"LONGFOLDERNAME\\INNER.TXT"},
      {"LONGFOLD\\INNER.TXT"},
      {"LONGFOLDERNAME\\NUL"},
      {"ABCDEFGH.YZZ"},
      {"ABCDEFGH.YZZ\\IN.TXT"},
      {"ABCDEFGH.YZZ\\NUL"},
      {"ABCDEFGH.XYZ\\IN.TXT"},
      {"SHORT"},
      {"SHORT\\F.TXT"},
      {"SH ORT\\F.TXT"},
      {"NOSUCH"},
      {"NOSUCH\\X"},
  };
  std::vector<std::string> typed;
  for (const Probe& probe : probes) typed.push_back(probe.typed);
  const std::vector<int> dos =
      test::DosBoxOpens(dosbox_, test::DosBoxDrive::kIsoImage, image, typed);
  ExpectSameOpens(probes, dos, DrivesOpen(image, typed), "D:\\");
  for (int error : {0, 2, 3, 5}) EXPECT_NE(std::count(dos.begin(), dos.end(), error), 0) << error;
}

}  // namespace
}  // namespace cord
