// SPDX-License-Identifier: MIT
// A whole update run and an editor session over the in-memory file system,
// as a user whom permission bits stop: a protected output stops the run with
// 75 and nothing is replaced; a directory that takes no new name gets its
// files rewritten in place, by the updater and by the editor's saves.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/console.h"
#include "base/failure.h"
#include "editor/config_editor.h"
#include "kit/failure_of.h"
#include "kit/memory_fs.h"
#include "kit/script_keys.h"
#include "platform/host_fs.h"
#include "records/catalogue.h"
#include "records/drive_table.h"
#include "records/settings.h"
#include "updater/group_file.h"
#include "updater/update_run.h"

namespace cord {
namespace {

using test::FailureOf;

// The board on drive C: (/c), as user 1000: the usual layout, drive C
// enabled with the disc GAMES in it, four groups, old screens.
class PermissionRunTest : public ::testing::Test {
 protected:
  // Everything lies on C:, the start directory, so the disc is found by GAMES.ID in the root of
  // that same drive. Group 2 should then be renamed and both screens written anew, unless a test's
  // permissions prevent it.
  void SetUp() override {
    SettingsRecord settings;
    settings.TextFilesDir.Assign("C:\\PB\\TXT\\");
    settings.CordvaneDir.Assign("C:\\CV\\");
    settings.ProBoardDir.Assign("C:\\PB\\");
    // The settings and the drive table belong in the start directory; the catalogue and templates
    // are looked up in CordvaneDir.
    fs_.AddFile("/c/CORDVANE.CFG", EncodeSettings(settings));
    DriveTable table;
    // Index 3 is C:, and -1 marks it enabled.
    table[3] = -1.0f;
    fs_.AddFile("/c/DRIVES.CFG", FormatDriveTable(table));
    DiscRecord disc;
    disc.GroupNumber = 2.0f;
    disc.OnlineName.Assign("Games (online)");
    disc.DiscName.Assign("GAMES");
    disc.UniqueFile.Assign("\\GAMES.ID");
    fs_.AddFile("/c/CV/DISCS.DAT", EncodeDisc(disc));
    fs_.AddFile("/c/GAMES.ID", "");
    fs_.AddFile("/c/PB/FGROUPS.PB", std::string(400, 'g'));
    // The literal is split because a hex escape takes in all hex digits that follow: "\x01C" in
    // one piece would be the single byte 1Ch. The field is 10 wide, from 01h up to 02h.
    fs_.AddFile("/c/CV/CORDVANE.ANS",
                "ansi \x01"
                "C........\x02\r\n");
    fs_.AddFile("/c/CV/CORDVANE.ASC",
                "ascii \x01"
                "C........\x02\r\n");
    fs_.AddFile("/c/PB/TXT/CORDVANE.ANS", "old ansi");
    fs_.AddFile("/c/PB/TXT/CORDVANE.ASC", "old ascii");
    // Tests list this directory afterwards to see that no working file was left in it.
    fs_.AddDirectory("/tmp", 01777);
  }
  DosDrives Drives() {
    std::string error;
    std::optional<DosDrives> drives = DosDrives::Open(fs_, "/c", &error);
    EXPECT_TRUE(drives) << error;
    return std::move(*drives);
  }
  // Every file below /c with its bytes.
  std::map<std::string, std::string> Files(const std::string& dir = "/c") {
    std::map<std::string, std::string> files;
    for (const std::string& name : fs_.List(dir)) {
      const std::string path = dir + "/" + name;
      // Contents gives nothing for a directory, which is then walked in turn; an empty directory
      // leaves no entry in the map.
      if (std::optional<std::string> bytes = fs_.Contents(path)) {
        files[path] = *bytes;
      } else {
        for (auto& [below, bytes] : Files(path)) files[below] = bytes;
      }
    }
    return files;
  }

  MemoryFs fs_;
  Console console_;
};

// Each output is protected in turn. The files must be unchanged whichever one it is, so the run
// has to find the obstacle before it replaces the first of them.
TEST_F(PermissionRunTest, UpdaterStopsOnAProtectedOutputAndReplacesNothing) {
  for (const char* path :
       {"/c/PB/FGROUPS.PB", "/c/PB/TXT/CORDVANE.ASC", "/c/PB/TXT/CORDVANE.ANS"}) {
    // Adding a file again under the same path sets its mode; its bytes are passed back in, so they
    // stay the same.
    fs_.AddFile(path, fs_.Contents(path).value(), 0444);
    const std::map<std::string, std::string> before = Files();
    DosDrives drives = Drives();
    EXPECT_EQ(FailureOf([&] { UpdateRun(drives, console_); }), kPathFileAccessError) << path;
    EXPECT_EQ(Files(), before) << path;
    EXPECT_EQ(fs_.OpenFiles(), 0) << path;
    // Made writable again, so that the next pass is stopped by its own path and not by this one.
    fs_.AddFile(path, fs_.Contents(path).value(), 0644);
  }
}

// The failure `action` raises, number and detail ("0" when none).
std::string FailureText(const std::function<void()>& action) {
  // Other exceptions pass through and fail the test. The detail is compared as well as the number,
  // since the cases below share number 75 and differ in the reason.
  try {
    action();
    return "0";
  } catch (const Failure& failure) {
    return std::to_string(failure.number()) + " " + failure.detail();
  }
}

TEST_F(PermissionRunTest, UpdaterRefusesGuardedOutputsBeforeReplacingAny) {
  struct Case {
    const char* path;  // set append-only or immutable
    uint64_t attributes;
    bool ascii_screen;  // the old ASCII screen is there
    const char* failure;
  };
  // The first two cases guard an existing file, which then cannot be replaced. The third guards
  // the directory while the ASCII screen is missing, so a new name is needed there and rewriting
  // in place is no way out.
  const Case cases[] = {
      {"/c/PB/TXT/CORDVANE.ASC", HostFs::kAppendOnly, true,
       "75 C:\\PB\\TXT\\CORDVANE.ASC (/c/PB/TXT/CORDVANE.ASC): append-only (chattr +a), so it "
       "cannot be replaced"},
      {"/c/PB/FGROUPS.PB", HostFs::kImmutable, true,
       "75 C:\\PB\\FGROUPS.PB (/c/PB/FGROUPS.PB): immutable (chattr +i), so it cannot be replaced"},
      {"/c/PB/TXT", HostFs::kAppendOnly, false,
       "75 C:\\PB\\TXT\\CORDVANE.ASC (/c/PB/TXT/CORDVANE.ASC): its directory is append-only "
       "(chattr +a), "
       "so no new file can be put there"},
  };
  for (const Case& c : cases) {
    // Removed before the attribute is set, because an append-only directory does not let a name be
    // deleted.
    if (!c.ascii_screen) fs_.Unlink("/c/PB/TXT/CORDVANE.ASC");
    fs_.SetAttributes(c.path, c.attributes);
    const std::map<std::string, std::string> before = Files();
    DosDrives drives = Drives();
    EXPECT_EQ(FailureText([&] { UpdateRun(drives, console_); }), c.failure) << c.path;
    EXPECT_EQ(Files(), before) << c.path;
    EXPECT_EQ(fs_.OpenFiles(), 0) << c.path;
    // A checking run finds it too.
    RunFindings findings;
    // Passing findings makes this a checking run, which must report the same failure as the real
    // one.
    EXPECT_EQ(FailureText([&] { UpdateRun(drives, console_, &findings); }), c.failure) << c.path;
    // The attribute goes first, or the ASCII screen could not be put back into the guarded
    // directory.
    fs_.SetAttributes(c.path, 0);
    fs_.AddFile("/c/PB/TXT/CORDVANE.ASC", "old ascii");
  }
}

// An append-only directory accepts new names but no renaming or deleting, and an immutable one
// accepts neither. Both screens already exist here, so the run can still succeed by writing into
// them.
TEST_F(PermissionRunTest, UpdaterRewritesInPlaceWhereTheDirectoryLetsNoNameBeRenamed) {
  for (uint64_t attributes : {HostFs::kAppendOnly, HostFs::kImmutable}) {
    // Back to the old text, so that the second pass cannot succeed on what the first one wrote.
    fs_.AddFile("/c/PB/TXT/CORDVANE.ANS", "old ansi");
    fs_.SetAttributes("/c/PB/TXT", attributes);
    DosDrives drives = Drives();
    EXPECT_EQ(FailureText([&] { UpdateRun(drives, console_); }), "0") << attributes;
    fs_.SetAttributes("/c/PB/TXT", 0);
    // The 16 bytes are "ansi " (5), GAMES padded to the placeholder's width of 10, and the CR that
    // followed the placeholder.
    EXPECT_EQ(fs_.Contents("/c/PB/TXT/CORDVANE.ANS").value().substr(0, 16), "ansi GAMES     \r")
        << attributes;
    // A working file that was created but could not be renamed or deleted would show up as a third
    // name.
    EXPECT_EQ(fs_.List("/c/PB/TXT"), (std::vector<std::string>{"CORDVANE.ANS", "CORDVANE.ASC"}))
        << attributes;
    EXPECT_EQ(fs_.List("/tmp"), std::vector<std::string>{}) << attributes;
  }
}

// Input of the wrong length does not stop a run. It yields a note, which a checking run returns in
// its findings and a failing run adds to its message.
TEST_F(PermissionRunTest, InputsNotAsTheyShouldBeAreToldByACheckAndAFailure) {
  SettingsRecord settings;
  settings.TextFilesDir.Assign("C:\\PB\\TXT\\");
  settings.CordvaneDir.Assign("C:\\CV\\");
  settings.ProBoardDir.Assign("C:\\PB\\");
  const std::string whole = EncodeSettings(settings);
  struct Case {
    const char* name;
    std::string settings;
    std::string drive_table;
    const char* note;
  };
  // Three flags cover A: to C:, so the note starts at D:. C: itself is the third flag and stays
  // enabled.
  const Case cases[] = {
      {"settings cut short", whole.substr(0, 100), fs_.Contents("/c/DRIVES.CFG").value(),
       "CORDVANE.CFG is 100 bytes, 240 expected: its fields read as blank from byte 100 on"},
      {"settings with more", whole + "x", fs_.Contents("/c/DRIVES.CFG").value(),
       "CORDVANE.CFG is 241 bytes, 240 expected: the bytes after the 240th are not read"},
      {"three lines of drive table", whole, " 0 \r\n 0 \r\n-1 \r\n",
       "DRIVES.CFG ends after 3 flags, 26 expected: drives D: to Z: read as not enabled"},
  };
  for (const Case& c : cases) {
    fs_.AddFile("/c/CORDVANE.CFG", c.settings);
    fs_.AddFile("/c/DRIVES.CFG", c.drive_table);
    {
      DosDrives drives = Drives();
      RunFindings findings;
      // "0" means that no failure was raised: the note alone does not make the check fail.
      EXPECT_EQ(FailureText([&] { UpdateRun(drives, console_, &findings); }), "0") << c.name;
      EXPECT_EQ(findings.notes, std::vector<std::string>{c.note}) << c.name;
    }
    // A run that fails after it tells the note below the failure's detail.
    fs_.AddFile("/c/PB/TXT/CORDVANE.ANS", "old ansi", 0444);
    DosDrives drives = Drives();
    // No findings are passed, so the failure's text is the one place where the note can appear.
    const std::string failure = FailureText([&] { UpdateRun(drives, console_); });
    EXPECT_TRUE(failure.ends_with(std::string("\n") + c.note)) << c.name << ": " << failure;
    fs_.AddFile("/c/PB/TXT/CORDVANE.ANS", "old ansi", 0644);
  }
  // With no bytes at all the note leaves out the position, and at exactly 240 there is no note.
  EXPECT_EQ(SettingsNote(0), "CORDVANE.CFG is 0 bytes, 240 expected: its fields read as blank");
  EXPECT_EQ(SettingsNote(240), "");
}

// Mode 0555 keeps this user from creating or renaming names in the directory, while files already
// in it remain writable. Each output directory is tried in turn, with the other left open.
TEST_F(PermissionRunTest, UpdaterRewritesInPlaceWhereTheDirectoryTakesNoNewName) {
  for (const char* dir : {"/c/PB/TXT", "/c/PB"}) {
    fs_.AddFile("/c/PB/TXT/CORDVANE.ANS", "old ansi");
    fs_.AddFile("/c/PB/FGROUPS.PB", std::string(400, 'g'));
    // Adding an existing directory again changes its mode and keeps its files, as the later checks
    // rely on.
    fs_.AddDirectory(dir, 0555);
    DosDrives drives = Drives();
    EXPECT_EQ(FailureOf([&] { UpdateRun(drives, console_); }), 0) << dir;
    fs_.AddDirectory(dir, 0755);
    EXPECT_EQ(fs_.Contents("/c/PB/TXT/CORDVANE.ANS").value().substr(0, 16), "ansi GAMES     \r")
        << dir;
    // Group 2 starts at byte 100, and its new name is 14 characters long.
    EXPECT_EQ(fs_.Contents("/c/PB/FGROUPS.PB").value().substr(100, 14), "Games (online)") << dir;
    EXPECT_EQ(fs_.List("/c/PB/TXT"), (std::vector<std::string>{"CORDVANE.ANS", "CORDVANE.ASC"}))
        << dir;
    EXPECT_EQ(fs_.List("/tmp"), std::vector<std::string>{}) << dir;
    EXPECT_EQ(fs_.OpenFiles(), 0) << dir;
  }
}

TEST_F(PermissionRunTest, EditorSavesInPlaceWhereTheDirectoryTakesNoNewName) {
  // Quitting at once writes all three files; the start directory takes no new name.
  fs_.AddDirectory("/c", 0555);
  fs_.AddDirectory("/c/CV", 0555);
  // The single record from the setup, kept to compare with the start of the saved file.
  const std::string catalogue = fs_.Contents("/c/CV/DISCS.DAT").value();
  {
    DosDrives drives = Drives();
    test::ScriptKeys keys;
    // This is the one key in the script, so the files are written without any edit having been
    // made.
    keys.Type("q");
    ConfigEditor editor(drives, console_, keys);
    EXPECT_EQ(FailureOf([&] { editor.Run(); }), 0);
  }
  // Five bytes a line: A: and B: are off, C: is on.
  EXPECT_EQ(fs_.Contents("/c/DRIVES.CFG").value().substr(0, 15), " 0 \r\n 0 \r\n-1 \r\n");
  // The catalogue grows from one record to 40 on saving; the next check shows that the first
  // record kept its bytes.
  EXPECT_EQ(fs_.Contents("/c/CV/DISCS.DAT").value().size(), 40 * kDiscRecordSize);
  EXPECT_EQ(fs_.Contents("/c/CV/DISCS.DAT").value().substr(0, catalogue.size()), catalogue);
  // The same names as before the session, so no working file was left beside them.
  EXPECT_EQ(fs_.List("/c"),
            (std::vector<std::string>{"CORDVANE.CFG", "CV", "DRIVES.CFG", "GAMES.ID", "PB"}));
  EXPECT_EQ(fs_.OpenFiles(), 0);
}

}  // namespace
}  // namespace cord
