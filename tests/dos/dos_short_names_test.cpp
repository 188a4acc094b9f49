// SPDX-License-Identifier: MIT
#include "dos/dos_short_names.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dos/listing_cache.h"
#include "platform/posix_fs.h"

namespace cord {
namespace {

// Host names in listing order; a trailing "/" marks a directory.
std::vector<DirEntry> Listing(const std::vector<std::string>& names) {
  std::vector<DirEntry> listing;
  for (std::string name : names) {
    unsigned char type = DT_REG;
    if (!name.empty() && name.back() == '/') {
      name.pop_back();
      type = DT_DIR;
    }
    listing.push_back(DirEntry{name, type});
  }
  return listing;
}

// Each row was listed in DOSBox 0.74 (`DIR /B`, the host directory in this
// listing order) and gives the names it showed, entry by entry.
struct ShownCase {
  const char* what;
  std::vector<std::string> host;
  std::vector<std::string> dos;
};

TEST(DosShortNames, ShowsWhatDosBoxShows) {
  const ShownCase cases[] = {
      {"valid names upper-cased, trailing dot dropped",
       {"plain.txt", "trail.", "LongFile.txt", "SUB/", "e.e.e", "a+b.txt", "x;1", "\xc3\xbc.txt"},
       {"PLAIN.TXT", "TRAIL", "LONGFILE.TXT", "SUB", "E.E.E", "A+B.TXT", "X;1", "\xc3\xbc.TXT"}},
      {"numbered in listing order, not by name",
       {"longfilea.txt", "LongFileNameC.txt", "LongFileName.txt", "LongFileNameB.txt",
        "Long Directory/"},
       {"LONGFI~1.TXT", "LONGFI~2.TXT", "LONGFI~3.TXT", "LONGFI~4.TXT", "LONGDI~1"}},
      {"one count for every extension and kind",
       {"LongFileName.doc", "LongFileName.txt", "LongDir/", "LongFileNameX.txt", "LongFolderName/"},
       {"LONGFI~1.DOC", "LONGFI~2.TXT", "LONGDIR", "LONGFI~3.TXT", "LONGFO~1"}},
      {"case twins: the first keeps its name",
       {"README.TXT", "readme.txt", "Readme.txt"},
       {"README.TXT", "README~1.TXT", "README~2.TXT"}},
      {"too long a part, dots, blanks",
       {"ABCDEFGH.IJKL", "ABCDEFGHIJ.TXT", "x.tar.gz", "my.file.name.txt", "dd..txt", " lead.txt",
        "two words.txt", ".hidden", "..xyz", "-abc def.t"},
       {"ABCDEF~1.IJK", "ABCDEF~2.TXT", "X~1.GZ", "MY~1.TXT", "DD~1.TXT", "LEAD~1.TXT",
        "TWOWOR~1.TXT", "HIDDEN~1", "XYZ~1", "-ABCDE~1.T"}},
      {"names that begin with a dot, one trailing dot",
       {".3P", "..ME", ".a.b", "ab.cd.", "x.y.", "....", ".a b.cd", ".hidden"},
       {".3P", "..ME", ".A.B", "AB.CD", "X.Y", "...", "AB~1.CD", "HIDDEN~1"}},
      {"a leading dot kept where the name without blanks has the 8.3 shape",
       {". a.b", "..a b"},
       {"~1.B", "~2.AB"}},
      {"a name that would show as ..", {"..."}, {"~1"}},
      {"8.3 names ending in two dots are not shown", {"x..", "ab.c..", "...."}, {"", "", "..."}},
      {"a leading dot and a blank", {".x y"}, {"~1.XY"}},
      {"short parts numbered alike",
       {"x y.z", "xy .z", "a b.txt", "ab .doc"},
       {"XY~1.Z", "XY~2.Z", "AB~1.TXT", "AB~2.DOC"}},
      {"bytes counted, only ASCII upper-cased",
       {"\xc3\xa9\xc3\xa9 ab.txt",
        "Stra\xc3\x9f"
        "e lang.txt"},
       {"\xc3\xa9\xc3\xa9"
        "AB~1.TXT",
        "STRA\xc3\x9f~1.TXT"}},
  };
  for (const ShownCase& c : cases) {
    EXPECT_EQ(DosShortNames(Listing(c.host)), c.dos) << c.what;
  }
}

TEST(DosShortNames, NumbersPastNineLeaveRoomForTheDigits) {
  std::vector<std::string> host;
  for (int i = 1; i <= 101; ++i) host.push_back("LongFileName" + std::to_string(i) + ".txt");
  std::vector<std::string> dos = DosShortNames(Listing(host));
  EXPECT_EQ(dos[0], "LONGFI~1.TXT");
  EXPECT_EQ(dos[8], "LONGFI~9.TXT");
  EXPECT_EQ(dos[9], "LONGF~10.TXT");
  EXPECT_EQ(dos[98], "LONGF~99.TXT");
  EXPECT_EQ(dos[99], "LONG~100.TXT");
}

TEST(DosShortNames, NoTwoEntriesShowTheSameName) {
  // A host file spelled like the alias another one would get, before it and
  // (as DOSBox numbers it) after it.
  EXPECT_EQ(DosShortNames(Listing({"LONGFI~1.TXT", "LongFileName.txt"})),
            (std::vector<std::string>{"LONGFI~1.TXT", "LONGFI~2.TXT"}));
  EXPECT_EQ(DosShortNames(Listing({"LongFileName.txt", "LONGFI~1.TXT"})),
            (std::vector<std::string>{"LONGFI~1.TXT", "LONGFI~2.TXT"}));
}

TEST(DosShortNames, CutsTypedNamesAsDosDoes) {
  const std::pair<const char*, const char*> cases[] = {
      {"ABCDEFGH.IJKL", "ABCDEFGH.IJK"},
      {"ABCDEFGHXYZ.IJKL", "ABCDEFGH.IJK"},
      {"noext.", "NOEXT"},
      {"plain.txt", "PLAIN.TXT"},
      {"NOEXT..", ""},
      {"E.E.E", ""},
      {"ABCDEFGH .IJK", "ABCDEFGH.IJK"},  // blanks dropped, as DOSBox drops them
      {"G AMES.I D", "GAMES.ID"},
      {".TXT", ".TXT"},  // a name that begins with a dot
      {"..ME", ""},
      {"AB.CD.", ""},
      {".", ""},
      {" ", ""},
      {"", ""},
  };
  for (const auto& [typed, cut] : cases) EXPECT_EQ(CutDosName(typed), cut) << typed;
}

// Each row's answer is what `IF EXIST D:\NAME` said in DOSBox over the same
// names, but for the whole host name typed in full, found here first. The
// names are looked up as the walk looks them up in a kept listing: its
// spellings, then the names DOS shows; a device other than NUL is no entry.
TEST(DosShortNames, FindsTypedNames) {
  ListingCache cache(RealFs());
  cache.KeepListing("/d",
                    Listing({"LongFileName.txt", "ABCDEFGH.IJK", "ABCDEFGH.IJKL", "trail.", "noext",
                             "Long Directory/", "README.TXT", "readme.txt", "e.e.e", "con"}));
  ListingCache::Directory& folder = *cache.Find("/d");
  struct Row {
    const char* typed;
    DosNameMatch::Kind kind;
    const char* host;  // the entry found, for kEntry
  };
  const Row rows[] = {
      {"LONGFI~1.TXT", DosNameMatch::kEntry, "LongFileName.txt"},
      {"longfi~1.txt", DosNameMatch::kEntry, "LongFileName.txt"},
      {"LongFileName.txt", DosNameMatch::kEntry, "LongFileName.txt"},  // whole name, kept
      {"LONGFILE.TXT", DosNameMatch::kMissing, nullptr},
      {"ABCDEFGH.IJKL", DosNameMatch::kEntry, "ABCDEFGH.IJKL"},  // whole name first
      {"ABCDEFGHXYZ.IJKL", DosNameMatch::kEntry, "ABCDEFGH.IJK"},
      {"ABCDEF~1.IJK", DosNameMatch::kEntry, "ABCDEFGH.IJKL"},
      {"TRAIL", DosNameMatch::kEntry, "trail."},
      {"TRAIL.", DosNameMatch::kEntry, "trail."},
      {"NOEXT.", DosNameMatch::kEntry, "noext"},
      {"NOEXT..", DosNameMatch::kMissing, nullptr},
      {"LONGDI~1", DosNameMatch::kEntry, "Long Directory"},
      {"README.TXT", DosNameMatch::kEntry, "README.TXT"},
      {"Readme.Txt", DosNameMatch::kEntry, "README.TXT"},  // first in byte order
      {"README~1.TXT", DosNameMatch::kEntry, "readme.txt"},
      {"README~2.TXT", DosNameMatch::kMissing, nullptr},
      {"E.E.E", DosNameMatch::kEntry, "e.e.e"},  // whole name; DOS cannot type it
      {"NUL", DosNameMatch::kNul, nullptr},
      {"nul.txt", DosNameMatch::kNul, nullptr},
      {"CON", DosNameMatch::kEntry, "con"},  // a host file of that name
      {"AUX", DosNameMatch::kReserved, nullptr},
      {"PRN.TXT", DosNameMatch::kReserved, nullptr},
      {"COM1", DosNameMatch::kReserved, nullptr},
      {"CLOCK$", DosNameMatch::kMissing, nullptr},
  };
  for (const Row& row : rows) {
    bool nul = false;
    ListingCache::Entry* entry = ListingCache::Match(folder, row.typed);
    if (entry == nullptr) entry = ListingCache::MatchDosForm(folder, row.typed, &nul);
    const std::string_view found = entry ? ListingCache::NameOf(folder, *entry) : "";
    switch (row.kind) {
      case DosNameMatch::kEntry: EXPECT_EQ(found, row.host) << row.typed; break;
      case DosNameMatch::kNul: EXPECT_TRUE(entry == nullptr && nul) << row.typed; break;
      case DosNameMatch::kReserved:
        EXPECT_EQ(DosDeviceName(row.typed), DosNameMatch::kReserved) << row.typed;
        [[fallthrough]];
      case DosNameMatch::kMissing: EXPECT_TRUE(entry == nullptr && !nul) << row.typed << found;
    }
  }
}

}  // namespace
}  // namespace cord
