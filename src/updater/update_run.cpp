#include "updater/update_run.h"

#include <memory>
#include <optional>
#include <string>

#include "base/drive_letter.h"
#include "records/catalogue.h"
#include "records/drive_table.h"
#include "records/probe.h"
#include "records/settings.h"
#include "platform/dos_file.h"
#include "platform/termination.h"
#include "updater/disc_detection.h"
#include "updater/group_file.h"
#include "updater/screen_merge.h"

namespace cord {

namespace {

// True when two directory prefixes lead to the same host directory, so that
// the screens would overwrite their own templates.
bool SameDirectory(DosDrives& drives, const std::string& a, const std::string& b) {
  std::optional<std::string> host_a = drives.HostDirectory(a);
  std::optional<std::string> host_b = drives.HostDirectory(b);
  if (!host_a || !host_b) return false;
  FileInfo sa, sb;
  if (drives.fs().Stat(*host_a, &sa) != 0 || drives.fs().Stat(*host_b, &sb) != 0) return false;
  return sa.device == sb.device && sa.inode == sb.inode;
}

}  // namespace

void UpdateRun(DosDrives& drives, Console& console) {
  Prober prober(drives, console, UpdaterRules());

  console.ClearScreen();
  if (!prober.FileExists(kSettingsName)) {
    console.WriteText(kNoSettings, Ending::kLineEnd);
    return;
  }
  SettingsRecord settings = ReadSettings(drives);

  if (!prober.FileExists(kDriveTableName)) {
    console.WriteText(kNoDriveTable, Ending::kLineEnd);
    return;
  }
  DriveTable drive_table;
  ReadDriveTable(drives, drive_table);

  std::string catalogue_path = DiscPath(settings);
  if (!prober.FileExists(catalogue_path)) {
    console.WriteText(kNoCatalogue, Ending::kLineEnd);
    return;
  }
  std::vector<DiscRecord> catalogue = LoadCatalogue(drives, catalogue_path);

  GroupFile groups;
  groups.LoadGroups(drives, settings);

  if (SameDirectory(drives, DirPrefix(settings.TextFilesDir), DirPrefix(settings.CordvaneDir))) {
    console.WriteText(kSameDirectories, Ending::kLineEnd);
    return;
  }
  // Every output is checked and begun before anything is written.
  std::unique_ptr<ReplacementFile> group_file = GroupFile::BeginGroups(drives, settings);
  Screens screens = OpenScreens(drives, settings);

  DiscDetector detector(catalogue, groups, prober);
  for (int i = 1; i <= kDriveCount; ++i) {
    if (drive_table[i] == 0.0f) continue;
    screens.ansi->AdvanceToDrive(i);
    screens.ascii->AdvanceToDrive(i);
    std::string name = detector.DetectDisc(i);
    screens.ansi->WriteField(name);
    screens.ascii->WriteField(name);
  }

  FinishScreens(screens);
  // Every new file is written out in full before the first one replaces its
  // old file: a full disk or a refused write then leaves all three as they were.
  screens.ansi->Finish();
  screens.ascii->Finish();
  groups.WriteGroups(*group_file);
  // A termination waits for all three, so they are replaced together.
  HeldTermination held;
  screens.ansi->Commit();
  screens.ascii->Commit();
  group_file->Commit();
}

}  // namespace cord
