// SPDX-License-Identifier: MIT
// Disc detection on drives D: and E: in memory: which catalogue entry a drive
// holds, and which of the discs' groups end up with their online names.
#include "updater/disc_detection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/program_end.h"
#include "kit/board_files.h"
#include "kit/memory_fs.h"
#include "kit/recording_view.h"

namespace cord {
namespace {

using test::Disc;

// A name as a 40-byte DiscName field holds it.
std::string Field40(const std::string& text) {
  std::string field = text;
  // Space padding makes the text comparable with the whole field that DetectDisc returns; a text
  // longer than 40 would be cut.
  field.resize(40, ' ');
  return field;
}

// The start directory /c, with D: at /d and E: at /e holding `files`.
DosDrives TwoDrives(MemoryFs& fs, const std::vector<std::string>& files) {
  fs.AddDirectory("/c");
  fs.AddDirectory("/d");
  fs.AddDirectory("/e");
  // The links carry the drive letters under dosdevices in the start directory, and must be there
  // before Open is given that directory.
  fs.AddLink("/c/dosdevices/d:", "/d");
  fs.AddLink("/c/dosdevices/e:", "/e");
  for (const std::string& file : files) fs.AddFile(file, "id");
  std::string error;
  std::optional<DosDrives> drives = DosDrives::Open(fs, "/c", &error);
  // gtest's ASSERT macros need a void function, so a failed Open is thrown with its reason, which
  // gtest reports against the running test.
  if (!drives) throw std::runtime_error(error);
  return std::move(*drives);
}

// One catalogue and set of files, with what is expected after D: and then E: are probed by the
// same detector. The group names are written unpadded here; the loop pads them to 80 before
// comparing.
struct DetectCase {
  const char* name;
  std::vector<DiscRecord> catalogue;
  std::vector<std::string> files;        // on the drives
  std::string on_d;                      // what D: is found to hold (a DiscName field)
  std::string on_e;                      // and then E:
  std::vector<std::string> group_names;  // groups 1 to 4 afterwards
};

TEST(DiscDetectorTest, WhichDiscEachDriveHoldsAndTheGroupsNames) {
  const std::string unknown = kUnrecognized;
  const DiscRecord alpha = Disc(1.0f, "alpha on", "alpha off", "ALPHA", "\\ALPHA.ID");
  const DiscRecord beta = Disc(2.0f, "beta on", "beta off", "BETA", "\\BETA.ID");
  DiscRecord never_written = Disc(3.0f, "never on", "never off", "NEVER", "");
  // A Text40 that was never assigned holds NUL bytes, unlike the spaces of an assigned empty text,
  // so this entry takes a different path to being skipped than BLANK does.
  never_written.UniqueFile = Text40();
  // In the rounding case 2.5 becomes group 2 and 3.5 becomes group 4. D: holds both Z.ID and
  // NINE.ID and is reported as Z, the earlier entry, though its group 0 names no record. E: holds
  // TWO.ID, so group 2 goes online, while F is on neither drive and group 4 goes offline.
  const DetectCase cases[] = {
      {"each drive holds one catalogued disc",
       {alpha, beta},
       {"/d/ALPHA.ID", "/e/BETA.ID"},
       Field40("ALPHA"),
       Field40("BETA"),
       {"alpha on", "beta on", "Group 3", "Group 4"}},
      {"no disc found: every catalogued group offline",
       {alpha, beta},
       {"/d/OTHER.ID"},
       unknown,
       unknown,
       {"alpha off", "beta off", "Group 3", "Group 4"}},
      {"a disc found stays online when a later drive finds none",
       {alpha, beta},
       {"/d/BETA.ID"},
       Field40("BETA"),
       unknown,
       {"alpha off", "beta on", "Group 3", "Group 4"}},
      {"two entries with one unique file: the first wins",
       {Disc(1.0f, "first on", "first off", "FIRST", "\\SAME.ID"),
        Disc(2.0f, "second on", "second off", "SECOND", "\\SAME.ID")},
       {"/e/SAME.ID"},
       unknown,
       Field40("FIRST"),
       {"first on", "second off", "Group 3", "Group 4"}},
      {"blank and never-written unique files are skipped",
       {Disc(1.0f, "blank on", "blank off", "BLANK", ""), never_written, beta},
       {"/d/BETA.ID"},
       Field40("BETA"),
       unknown,
       {"blank off", "beta on", "never off", "Group 4"}},
      {"unique file spelled in another case on the host, in a folder",
       {Disc(4.0f, "deep on", "deep off", "DEEP", "\\Sub\\Disc.Id")},
       {"/e/SUB/disc.id"},
       unknown,
       Field40("DEEP"),
       {"Group 1", "Group 2", "Group 3", "deep on"}},
      {"a name without a backslash is looked up in the drive's root",
       {Disc(1.0f, "rel on", "rel off", "REL", "REL.ID")},
       {"/d/REL.ID"},
       Field40("REL"),
       unknown,
       {"rel on", "Group 2", "Group 3", "Group 4"}},
      {"group numbers rounded halves to even; 0 and beyond the file change nothing",
       {Disc(2.5f, "two on", "two off", "TWO", "\\TWO.ID"),
        Disc(0.0f, "zero on", "zero off", "Z", "\\Z.ID"),
        Disc(9.0f, "nine on", "nine off", "NINE", "\\NINE.ID"),
        Disc(3.5f, "four on", "four off", "F", "\\F.ID")},
       {"/d/Z.ID", "/d/NINE.ID", "/e/TWO.ID"},
       Field40("Z"),
       Field40("TWO"),
       {"Group 1", "two on", "Group 3", "four off"}},
  };
  for (const DetectCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFs fs;
    DosDrives drives = TwoDrives(fs, c.files);
    Console console;
    test::RecordingView view;
    console.SetView(&view);
    Prober prober(drives, console, UpdaterRules());
    // The detector changes the entries it is given, so it gets a copy; the case table is const.
    std::vector<DiscRecord> catalogue = c.catalogue;
    GroupFile groups;
    groups.FromBytes(test::GroupRecords(4));
    DiscDetector detector(catalogue, groups, prober);

    // Drives are numbered from A: as 1, so 4 is D: and 5 is E:. The order matters: the second call
    // must leave online what the first one found, as with BETA on D: and nothing on E:.
    EXPECT_EQ(detector.DetectDisc(4), c.on_d);
    EXPECT_EQ(detector.DetectDisc(5), c.on_e);
    for (int k = 1; k <= 4; ++k) {
      std::string name = c.group_names[static_cast<std::size_t>(k - 1)];
      name.resize(80, ' ');
      // Slots count from 1 and the expected names from 0. All 80 bytes are compared, so leftovers
      // of a longer old name would show.
      EXPECT_EQ(std::string(groups.slot(k).bytes.data(), 80), name) << "group " << k;
      // The ProBoard data after the name is never touched.
      EXPECT_EQ(std::string(groups.slot(k).bytes.data() + 80, 20),
                test::GroupRecords(4).substr((k - 1) * 100 + 80, 20));
    }
    // Each unique file was cleaned in place: no NUL byte is left in one.
    for (const DiscRecord& entry : catalogue) {
      // NEVER is the entry that puts this to the test, as its field started out as NUL bytes.
      EXPECT_EQ(entry.UniqueFile.Text().find('\0'), std::string::npos);
    }
    // A unique file that is missing is an ordinary result and prints nothing, unlike the refused
    // name in the next test.
    EXPECT_EQ(view.text, "");
  }
}

// A missing file merely leaves a drive unrecognized, but a name that DOS could not hold ends the
// run. The drives are empty here, so it is the plus sign in the name that causes the failure and
// not anything found on D:.
TEST(DiscDetectorTest, ANameTheProbeRefusesEndsTheRunWithItsNumber) {
  MemoryFs fs;
  DosDrives drives = TwoDrives(fs, {});
  Console console;
  test::RecordingView view;
  console.SetView(&view);
  Prober prober(drives, console, UpdaterRules());
  std::vector<DiscRecord> catalogue = {Disc(1.0f, "on", "off", "X", "\\A+B.ID")};
  GroupFile groups;
  groups.FromBytes(test::GroupRecords(1));
  DiscDetector detector(catalogue, groups, prober);
  // The message is printed to the console before RunEnded leaves DetectDisc, which is why the view
  // can be checked after the throw.
  EXPECT_THROW(detector.DetectDisc(4), RunEnded);
  // The number line, then what failed.
  EXPECT_EQ(view.text, " 64 " + std::string(10, ' ') + " 0 \nD:\\A+B.ID: not a name DOS accepts\n");
}

}  // namespace
}  // namespace cord
