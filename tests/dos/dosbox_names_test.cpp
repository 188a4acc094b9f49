// SPDX-License-Identifier: MIT
// DOSBox as the oracle: the names a real DOS finds on a host directory are
// the names the DOS-name rules find there, but for the documented deviations.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dos/dos_drives.h"
#include "dos/dos_short_names.h"
#include "dos/host_paths.h"
#include "dos/iso_image.h"
#include "dos/listing_cache.h"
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
    // Looked up as the walk looks a part up in a kept listing.
    ListingCache cache(RealFs());
    cache.KeepListing("/folder", std::move(*listing));
    ListingCache::Directory& folder = *cache.Find("/folder");
    bool nul = false;
    const ListingCache::Entry* entry = ListingCache::Match(folder, parts[i]);
    if (entry == nullptr) entry = ListingCache::MatchDosForm(folder, parts[i], &nul);
    if (last) return entry != nullptr || nul;
    if (entry == nullptr || entry->type != DT_DIR) return false;
    way.emplace_back(ListingCache::NameOf(folder, *entry));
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
                           ".hidden", "....", "two words.txt", "Long Dir/f.txt", "x..",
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
      {"X"},  // `x..`, which DOS neither lists nor reaches
      {"X~1"},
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
  for (const char* name :
       {"LongFileName.txt", "LongFileNameB.txt", "ABCDEFGHI.TXT", "ABCDEFGHI.PQRS",
        "ABCDEFGHI.PQRST", "ABCDEFGHI.TX", "A.BCDE", "ABC.DEFGHIJKLMNOPQ", "lowername",
        "ABCDEFGHIJKL.MNOP", "short.txt", "LongFolderName/Inner.txt", "ABCDEFGHI.XYZ/IN.TXT",
        "SHORT/F.TXT", "DOT./IN.TXT"}) {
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
  // alike there: once here). A deviation: the folder DOT. is DOT here.
  const std::vector<std::string> folders = {"", "ABCDEFGH.YZZ", "SHORT"};
  std::vector<std::vector<std::string>> shown =
      test::DosBoxLists(dosbox_, test::DosBoxDrive::kIsoImage, image, folders);
  for (std::size_t i = 0; i < folders.size(); ++i) {
    std::vector<std::string> ours;
    ASSERT_EQ(disc.tree.listings.count(folders[i]), 1u) << folders[i];
    for (const DirEntry& entry : disc.tree.listings.at(folders[i]))
      ours.push_back(entry.name == "DOT" ? "DOT." : entry.name);
    std::sort(ours.begin(), ours.end());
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
      // A folder whose primary name ends in a dot: reached by no name in DOS.
      {"DOT\\IN.TXT", true},
      {"DOT.\\IN.TXT", true},
  };
  std::vector<std::string> typed;
  for (const Probe& probe : probes) typed.push_back(probe.typed);
  const std::vector<int> dos =
      test::DosBoxOpens(dosbox_, test::DosBoxDrive::kIsoImage, image, typed);
  ExpectSameOpens(probes, dos, DrivesOpen(image, typed), "D:\\");
  for (int error : {0, 2, 3, 5}) EXPECT_NE(std::count(dos.begin(), dos.end(), error), 0) << error;
}

// A disc written with dots in odd places (`genisoimage -allow-multidot`):
// DOSBox drops one trailing dot, then cuts; a name left with two dots or a
// trailing one is shown and reached by no name.
TEST_F(DosBoxNamesTest, MultiDotDiscNamesAreWhatDosShowsAndOpens) {
  const std::string genisoimage = test::FindProgram("genisoimage");
  if (genisoimage.empty())
    GTEST_SKIP() << "genisoimage is not installed (Debian package genisoimage)";
  test::ScratchDir scratch;
  for (const char* name :
       {"READ_ME_Q.T..X", "ABCDEFGHI.A..", "ABCDEFGHIJKL..", "AB.C.D", "AB.CDEFGHIJ.KL",
        "ABCDEFGHI.T.XY", "ABCDEFGHIJKLM.T..X", "PLAIN.TXT", "README.T..", "SHAREW.."})
    test::WriteFile(scratch / "disc" + "/" + name, "x");
  const std::string image = scratch / "multidot.iso";
  test::MakeImage(genisoimage, scratch / "disc", image,
                  {"-iso-level", "3", "-allow-multidot", "-relaxed-filenames"});
  int fd = RealFs().Open(image, O_RDONLY);
  ASSERT_GE(fd, 0);
  IsoImage disc = ReadIsoImage(RealFs(), fd);
  RealFs().Close(fd);
  ASSERT_EQ(disc.status, IsoImage::kRead) << disc.reason;

  std::vector<std::string> ours,
      theirs = test::DosBoxLists(dosbox_, test::DosBoxDrive::kIsoImage, image, {""}).at(0);
  for (const DirEntry& entry : disc.tree.listings.at("")) ours.push_back(entry.name);
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  EXPECT_EQ(ours, theirs);

  std::vector<std::string> typed = ours;
  for (const char* more :
       {"READ_ME_.T", "ABCDEFGH.A", "ABCDEFGH", "ABCDEFGHIJKL", "PLAIN.TXT.", "README.T", "SHAREW"})
    typed.push_back(more);
  const std::vector<int> dos =
      test::DosBoxOpens(dosbox_, test::DosBoxDrive::kIsoImage, image, typed);
  const std::vector<int> drives = DrivesOpen(image, typed);
  for (std::size_t i = 0; i < typed.size(); ++i) EXPECT_EQ(drives[i], dos[i]) << "D:\\" << typed[i];
  EXPECT_NE(std::count(dos.begin(), dos.end(), 0), 0);
}

// Random host names and typed names: what DOSBox opens against the probe.
// Slow (a few thousand opens in DOSBox), so kept out of the suite: run it
// with --gtest_also_run_disabled_tests, CORD_NAMES_SEED choosing the names.
// It prints each disagreement and fails on any that is no documented
// deviation (a whole host name typed in full, found here).
class RandomNames {
 public:
  explicit RandomNames(unsigned seed) : random_(seed) {}

  // A host name: letters of both cases, digits, dots, blanks, a tilde.
  std::string HostName() {
    static const std::string kBytes = "abcdeABCDE0123..  ~_-";
    std::string name;
    const std::size_t length = 1 + random_() % 14;
    for (std::size_t i = 0; i < length; ++i) name += kBytes[random_() % kBytes.size()];
    return name;
  }

  // A typed name for host name `host` shown as `shown`: either as it is,
  // or changed as a sysop might type it.
  std::string Typed(const std::string& host, const std::string& shown) {
    std::string typed = random_() % 3 == 0 || shown.empty() ? host : shown;
    switch (random_() % 6) {
      case 0:  // a blank put in
        typed.insert(random_() % (typed.size() + 1), " ");
        break;
      case 1:  // a trailing dot
        typed += ".";
        break;
      case 2:  // cut short
        typed.resize(1 + random_() % typed.size());
        break;
      case 3:  // lower case
        for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        break;
      default: break;
    }
    // Leading blanks are the command line's, trailing ones the batch file's.
    typed.erase(0, typed.find_first_not_of(' '));
    while (!typed.empty() && typed.back() == ' ') typed.pop_back();
    return typed.empty() ? "X" : typed;
  }

 private:
  std::mt19937 random_;
};

// `name` without its alias number: LONGF~10.TXT as LONGF~.TXT.
std::string WithoutNumber(const std::string& name) {
  const std::size_t dot = std::min(name.find('.'), name.size());
  const std::size_t tilde = name.rfind('~', dot);
  if (tilde == std::string::npos) return name;
  std::size_t end = tilde + 1;
  while (end < dot && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
  return end == dot && end > tilde + 1 ? name.substr(0, tilde + 1) + name.substr(end) : name;
}

TEST_F(DosBoxNamesTest, DISABLED_RandomNamesOpenWhatDosOpens) {
  const char* seed_text = std::getenv("CORD_NAMES_SEED");
  const unsigned seed = seed_text != nullptr ? static_cast<unsigned>(std::atol(seed_text)) : 26;
  RandomNames random(seed);
  test::ScratchDir scratch;
  const std::string d = scratch / "d";
  constexpr int kFolders = 40, kNames = 40;
  std::vector<std::string> folders, typed;
  std::vector<int> folder_of;
  std::vector<bool> whole;  // typed as a host name of its folder, any case
  for (int f = 0; f < kFolders; ++f) {
    folders.push_back("F" + std::to_string(f));
    for (int k = 0; k < kNames; ++k) {
      const std::string name = random.HostName();
      if (DotsPart(name) == 0 && name.find_first_not_of(' ') != std::string::npos)
        test::WriteFile(d + "/" + folders[f] + "/" + name, "x");
    }
    const std::vector<DirEntry> listing = HostListing(d + "/" + folders[f]);
    const std::vector<std::string> shown = DosShortNames(listing);
    for (std::size_t k = 0; k < listing.size(); ++k) {
      for (int n = 0; n < 2; ++n) {
        const std::string name = random.Typed(listing[k].name, shown[k]);
        typed.push_back(folders[f] + "\\" + name);
        folder_of.push_back(f);
        bool host = false;
        for (const DirEntry& entry : listing)
          host = host || host_paths::CompareFolded(entry.name, name) == 0;
        whole.push_back(host);
      }
    }
  }
  // The names each folder shows, in DOSBox and here. Where only alias
  // numbers differ (DOSBox's depend on the rest of the folder), the names
  // either side shows alone are noted, and not taken for a fault.
  const std::vector<std::vector<std::string>> listed =
      test::DosBoxLists(dosbox_, test::DosBoxDrive::kDirectory, d, folders);
  std::vector<std::vector<std::string>> numbered(kFolders);
  int renumbered = 0;
  std::size_t aliases = 0, aliases_otherwise = 0;
  for (int f = 0; f < kFolders; ++f) {
    const std::vector<DirEntry> listing = HostListing(d + "/" + folders[f]);
    std::vector<std::string> ours = DosShortNames(listing), theirs = listed[f];
    ours.erase(std::remove(ours.begin(), ours.end(), std::string()), ours.end());
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    for (const std::string& name : ours) aliases += WithoutNumber(name) != name ? 1 : 0;
    if (ours == theirs) continue;
    std::set_symmetric_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                                  std::back_inserter(numbered[f]));
    std::string text;
    for (const std::string& name : numbered[f]) text += " " + name;
    std::vector<std::string> plain_ours, plain_theirs;
    for (const std::string& name : ours) plain_ours.push_back(WithoutNumber(name));
    for (const std::string& name : theirs) plain_theirs.push_back(WithoutNumber(name));
    std::sort(plain_ours.begin(), plain_ours.end());
    std::sort(plain_theirs.begin(), plain_theirs.end());
    if (plain_ours == plain_theirs) {
      ++renumbered;
      aliases_otherwise += numbered[f].size() / 2;
      std::printf("D:\\%s numbered otherwise:%s\n", folders[f].c_str(), text.c_str());
    } else {
      ADD_FAILURE() << "D:\\" << folders[f] << " lists otherwise:" << text;
    }
  }
  const std::vector<int> dos = test::DosBoxOpens(dosbox_, test::DosBoxDrive::kDirectory, d, typed);
  const std::vector<int> drives = DrivesOpen(d, typed);
  int by_number = 0, by_whole_name = 0, others = 0;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (dos[i] == drives[i]) continue;
    const std::vector<std::string>& differing = numbered[folder_of[i]];
    const std::string cut = CutDosName(typed[i].substr(typed[i].find('\\') + 1));
    if (std::find(differing.begin(), differing.end(), cut) != differing.end()) {
      ++by_number;
    } else if (whole[i] && drives[i] == 0) {
      ++by_whole_name;
    } else {
      ++others;
      ADD_FAILURE() << "D:\\" << typed[i] << ": DOSBox " << dos[i] << ", here " << drives[i];
    }
  }
  std::printf(
      "seed %u: %zu of %zu aliases numbered otherwise, in %d of %d folders; %zu names typed: %d "
      "answered otherwise by those numbers, %d found here by the whole host name, %d other "
      "disagreements\n",
      seed, aliases_otherwise, aliases, renumbered, kFolders, typed.size(), by_number,
      by_whole_name, others);
}

// The same for a level-2 disc of random names: what DOS lists in each folder
// and what the names typed as they are shown, as they stand on the disc and
// cut open there.
TEST_F(DosBoxNamesTest, DISABLED_RandomDiscNamesOpenWhatDosOpens) {
  const std::string genisoimage = test::FindProgram("genisoimage");
  if (genisoimage.empty())
    GTEST_SKIP() << "genisoimage is not installed (Debian package genisoimage)";
  const char* seed_text = std::getenv("CORD_NAMES_SEED");
  const unsigned seed = seed_text != nullptr ? static_cast<unsigned>(std::atol(seed_text)) : 26;
  std::mt19937 random(seed);
  test::ScratchDir scratch;
  constexpr int kFolders = 20, kNames = 60;
  std::vector<std::string> folders;
  for (int f = 0; f < kFolders; ++f) {
    folders.push_back("F" + std::to_string(f));
    for (int k = 0; k < kNames; ++k) {
      static const std::string kBytes = "ABCDEFGHIJ0123_";
      std::string name;
      const std::size_t length = 1 + random() % 20;
      for (std::size_t i = 0; i < length; ++i) name += kBytes[random() % kBytes.size()];
      if (random() % 4 != 0) name.insert(random() % (name.size() + 1), ".");
      if (name == ".") name = "X";
      const std::string path = scratch / "disc" + "/" + folders[f] + "/" + name;
      struct stat there;
      if (lstat(path.c_str(), &there) == 0) continue;  // a name drawn twice
      if (random() % 8 == 0) {
        // A folder's trailing dot is not modelled (the reader does not
        // give it): DOSBox shows `A.` and reaches it by no name.
        if (path.back() == '.') continue;
        test::WriteFile(path + "/IN.TXT", "x");
      } else {
        test::WriteFile(path, "x");
      }
    }
  }
  const std::string image = scratch / "random.iso";
  test::MakeImage(genisoimage, scratch / "disc", image, {"-iso-level", "2"});
  int fd = RealFs().Open(image, O_RDONLY);
  ASSERT_GE(fd, 0);
  IsoImage disc = ReadIsoImage(RealFs(), fd);
  RealFs().Close(fd);
  ASSERT_EQ(disc.status, IsoImage::kRead) << disc.reason;

  const std::vector<std::vector<std::string>> listed =
      test::DosBoxLists(dosbox_, test::DosBoxDrive::kIsoImage, image, folders);
  std::vector<std::string> typed;
  int listings = 0;
  for (int f = 0; f < kFolders; ++f) {
    std::vector<std::string> ours, theirs = listed[f];
    for (const DirEntry& entry : disc.tree.listings[folders[f]]) {
      ours.push_back(entry.name);
      typed.push_back(folders[f] + "\\" + entry.name);
      typed.push_back(folders[f] + "\\" + entry.name + "\\IN.TXT");
    }
    std::sort(theirs.begin(), theirs.end());
    theirs.erase(std::unique(theirs.begin(), theirs.end()), theirs.end());
    if (ours != theirs) {
      ++listings;
      std::string text;
      std::vector<std::string> differing;
      std::set_symmetric_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                                    std::back_inserter(differing));
      for (const std::string& name : differing) text += " " + name;
      ADD_FAILURE() << "D:\\" << folders[f] << " lists otherwise:" << text;
    }
  }
  // The names as they stand on the disc, read from its folders' records.
  for (const auto& [folder, listing] : disc.tree.listings) {
    for (const DirEntry& entry : listing) {
      if (entry.name.size() > 8) typed.push_back(folder + "\\" + entry.name.substr(0, 8));
    }
  }
  const std::vector<int> dos =
      test::DosBoxOpens(dosbox_, test::DosBoxDrive::kIsoImage, image, typed);
  const std::vector<int> drives = DrivesOpen(image, typed);
  int others = 0;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (dos[i] == drives[i]) continue;
    ++others;
    ADD_FAILURE() << "D:\\" << typed[i] << ": DOSBox " << dos[i] << ", here " << drives[i];
  }
  std::printf("seed %u: %d of %d folders listed otherwise; %zu names typed, %d disagreements\n",
              seed, listings, kFolders, typed.size(), others);
}

}  // namespace
}  // namespace cord
