// SPDX-License-Identifier: MIT
// The DOS name rules as DOSBox resolves them, through the drive layer's
// probe: blanks dropped, parts of dots only, names that begin or end with a
// dot, and a disc whose primary names are longer than 8.3. The rows are what
// DOSBox 0.74 answered for the same names (tests/dos/dosbox_names_test.cpp
// asks it again where it is installed).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dos/dos_drives.h"
#include "dos/dos_short_names.h"
#include "dos/iso_image.h"
#include "kit/iso_builder.h"
#include "kit/memory_fs.h"

namespace cord {
namespace {

using test::IsoNode;

IsoNode Node(const std::string& name, std::vector<IsoNode> children = {}, bool directory = false) {
  IsoNode node;
  node.name = name;
  node.directory = directory || !children.empty();
  node.children = std::move(children);
  node.data = node.directory ? "" : "x";
  return node;
}

// A board whose D: is `d_root` on `fs`.
DosDrives DriveD(MemoryFs& fs, const std::string& d_root) {
  fs.AddFile("/board/c/CV/CORDVANE.CFG", "cfg");
  fs.AddLink("/board/c/CV/dosdevices/c:", "/board/c");
  fs.AddLink("/board/c/CV/dosdevices/d:", d_root);
  std::string error;
  std::optional<DosDrives> drives = DosDrives::Open(fs, "/board/c/CV", &error);
  EXPECT_TRUE(drives.has_value()) << error;
  if (!drives) std::abort();
  return std::move(*drives);
}

struct ProbeCase {
  const char* name;
  int failure;  // Probe's answer: 0 there, 53 not found, 76 path not found, 75 a folder
};

TEST(DosNameRules, AHostFolderAnswersAsDosDoes) {
  MemoryFs fs;
  for (const char* name : {"GAMES.ID", "SUB/IN.TXT", ".3P", "ab.cd.", "x..", "Long Dir/f.txt"})
    fs.AddFile(std::string("/d/") + name, "x");
  const ProbeCase cases[] = {
      {"D:\\G AMES.ID", 0},
      {"D:\\GAMES .ID", 0},
      {"D:\\G A M E S . I D", 0},
      {"D:\\S UB\\IN.TXT", 0},
      {"D:\\SUB \\N UL", 0},
      {"D:\\SU B", 75},
      {"D:\\SUB\\...\\GAMES.ID", 0},
      {"D:\\...\\GAMES.ID", 0},
      {"D:\\SUB\\. .\\GAMES.ID", 0},
      {"D:\\.3P", 0},
      {"D:\\. 3p", 0},
      {"D:\\3P", 53},
      {"D:\\AB.CD", 0},
      {"D:\\X", 53},
      {"D:\\X.", 53},
      {"D:\\LONGDI~1\\F.TXT", 0},
      {"D:\\LONG DI~1\\F.TXT", 0},
      {"D:\\NOPE\\X", 76},
  };
  // Each name probed on a fresh drive (the walk by spelling) and again on a
  // drive that has listed its folders.
  DosDrives listed = DriveD(fs, "/d");
  for (const ProbeCase& c : cases) listed.Probe(c.name);
  for (const ProbeCase& c : cases) {
    DosDrives fresh = DriveD(fs, "/d");
    EXPECT_EQ(fresh.Probe(c.name), c.failure) << c.name << ", first probe";
    EXPECT_EQ(listed.Probe(c.name), c.failure) << c.name << ", folders listed";
  }
}

TEST(DosNameRules, DotsOnlyPartsAreTheFolderItselfOrTheOneAbove) {
  const std::pair<const char*, int> cases[] = {
      {".", 1},    {". ", 1}, {"..", 2}, {"...", 2}, {". .", 2},
      {"....", 2}, {".a", 0}, {"a.", 0}, {"", 0},    {" ", 0},
  };
  for (const auto& [part, dots] : cases) EXPECT_EQ(DotsPart(part), dots) << "[" << part << "]";
}

TEST(IsoNames, LongPrimaryNamesShowAsDosBoxShowsThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"SHORT.TXT", "SHORT.TXT"},
      {"LONGFILENAME.TXT", "LONGFILE.TXT"},
      {"ABCDEFGHIJ.T", "ABCDEFGH.T"},
      {"ABCDEFGHIJKL.MNOPQRSTUVWXYZ", "ABCDEFGH.MNO"},
      {"LONGFOLDERNAME", "LONGFOLDERNA"},
      {"ABCDEFGHI", "ABCDEFGHI"},
      {"A.BCDE", "A.BCDE"},
      {"ABC.DEFGHIJKLMNOPQ", "ABC.DEFGHIJK"},
      {"ABCDEFGH.PQRS", "ABCDEFGH.PQR"},
      // Nine or ten bytes before the dot: the extension as DOSBox garbles it.
      {"ABCDEFGHI.T", "ABCDEFGH.T"},
      {"ABCDEFGHI.TX", "ABCDEFGH.TX"},
      {"ABCDEFGHI.TXT", "ABCDEFGH.XTT"},
      {"ABCDEFGHI.PQRS", "ABCDEFGH.PRR"},
      {"ABCDEFGHI.PQRST", "ABCDEFGH.PQR"},
      {"ABCDEFGHIJ.PQR", "ABCDEFGH.RQR"},
      {"ABCDEFGHIJ.PQRS", "ABCDEFGH.PQR"},
      {"ABCDEFGHIJK.PQR", "ABCDEFGH.PQR"},
  };
  for (const auto& [primary, shown] : cases) EXPECT_EQ(IsoShownName(primary), shown) << primary;
}

TEST(IsoNames, ALevelTwoDiscAnswersAsDosDoes) {
  IsoNode root = Node("", {Node("LONGFILENAME.TXT;1"), Node("ABCDEFGHI.TXT;1"), Node("A.BCDE;1"),
                           Node("LONGFOLDERNAME", {Node("INNER.TXT;1")}),
                           Node("SHORT", {Node("F.TXT;1")}), Node("NOEXT.;1")});
  MemoryFs fs;
  fs.AddFile("/isos/level2.iso", test::BuildIsoImage(root));
  DosDrives drives = DriveD(fs, "/isos/level2.iso");
  const ProbeCase cases[] = {
      {"D:\\LONGFILE.TXT", 0},
      {"D:\\LongFileName.txt", 0},  // DOS cuts it to LONGFILE.TXT
      {"D:\\LONGFI~1.TXT", 53},
      {"D:\\ABCDEFGH.XTT", 0},
      {"D:\\ABCDEFGH.TXT", 53},
      {"D:\\ABCDEFGHI.TXT", 53},
      {"D:\\A.BCDE", 53},
      {"D:\\A.BCD", 53},
      // A folder of no 8.3 name: not found as a file, no path through it.
      {"D:\\LONGFOLDERNAME", 53},
      {"D:\\LONGFOLDERNA", 53},
      {"D:\\LONGFOLDERNAME\\INNER.TXT", 76},
      {"D:\\LONGFOLD\\NUL", 76},
      {"D:\\SHORT", 75},
      {"D:\\SH ORT\\F.TXT", 0},
      {"D:\\NOEXT", 0},  // a trailing dot is no part of a file's name
      {"D:\\NOEXT.", 0},
      {"D:\\SHORT\\F .TXT", 0},
  };
  for (const ProbeCase& c : cases) EXPECT_EQ(drives.Probe(c.name), c.failure) << c.name;
}

}  // namespace
}  // namespace cord
