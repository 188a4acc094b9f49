// SPDX-License-Identifier: MIT
#include "updater/update_run.h"

#include <memory>
#include <optional>
#include <string>

#include "base/drive_letter.h"
#include "base/text_rules.h"
#include "platform/cp437.h"
#include "platform/file_checks.h"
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

bool UpdateRun(DosDrives& drives, Console& console, RunFindings* findings) {
  Prober prober(drives, console, UpdaterRules());
  // A file the run cannot go without: kept open in `probed` when there, else
  // its "ERROR: " line and the line saying where it was looked for (the
  // host directory, for a run started in the wrong one).
  ProbedFile probed;
  auto needed = [&](std::string_view name, const char* missing) {
    if (prober.FileExists(name, &probed)) return true;
    console.WriteText(missing, Ending::kLineEnd);
    console.WriteWholeLine(HostTextToCp437(DescribeFailure(drives, name, prober.absent_number(), Access::kRead)));
    return false;
  };

  console.ClearScreen();
  if (!needed(kSettingsName, kNoSettings)) return false;
  SettingsRecord settings = ReadSettings(std::move(probed));
  if (!needed(kDriveTableName, kNoDriveTable)) return false;
  DriveTable drive_table;
  ReadDriveTable(std::move(probed), drive_table);
  std::string catalogue_path = DiscPath(settings);
  if (!needed(catalogue_path, kNoCatalogue)) return false;
  std::vector<DiscRecord> catalogue = LoadCatalogue(std::move(probed));

  GroupFile groups;
  groups.LoadGroups(drives, settings);

  // The screens must not overwrite their own templates.
  if (drives.SameDirectory(DirPrefix(settings.TextFilesDir), DirPrefix(settings.CordvaneDir))) {
    console.WriteText(kSameDirectories, Ending::kLineEnd);
    return false;
  }
  const bool write = findings == nullptr;
  // A checking run keeps the groups as loaded, to tell which it would rename.
  GroupFile loaded;
  if (!write) loaded = groups;
  // Every output is checked and begun before anything is written; a checking
  // run begins none.
  Screens screens = OpenScreens(drives, settings, write);

  DiscDetector detector(catalogue, groups, prober);
  for (int i = 1; i <= kDriveCount; ++i) {
    if (drive_table[i] == 0.0f) continue;
    screens.ansi->AdvanceToDrive(i);
    screens.ascii->AdvanceToDrive(i);
    std::string name = detector.DetectDisc(i);
    screens.ansi->WriteField(name);
    screens.ascii->WriteField(name);
    if (!write) {
      std::string shown = name;
      findings->drives.push_back({static_cast<char>('A' + i - 1), drives.Root(i).value_or(""), CleanField(shown)});
    }
  }

  FinishScreens(screens);
  if (!write) {
    CheckWritable(drives, DirPrefix(settings.ProBoardDir) + kGroupFileName);
    for (int k = 1; k <= groups.last_slot(); ++k) {
      std::string old_name(loaded.slot(k).bytes.data(), 80);
      std::string new_name(groups.slot(k).bytes.data(), 80);
      if (old_name == new_name) continue;
      findings->renames.push_back({k, CleanField(old_name), CleanField(new_name)});
    }
    findings->finished = true;
    return true;
  }
  // The group file is replaced only when the groups it is to hold differ from
  // those it holds (a run that finds every disc where the last one did leaves
  // it as it is); it is begun, and so checked, before any file is replaced.
  std::unique_ptr<ReplacementFile> group_file;
  if (groups.NeedsWriting()) {
    group_file = GroupFile::BeginGroups(drives, settings);
    // Groups that change are discs that came or went, which the screens show
    // too: they are written without reading the old ones to compare.
    screens.ansi->ExpectChange();
    screens.ascii->ExpectChange();
  }
  // Every new file is written out in full before the first one replaces its
  // old file: a full disk or a refused write then leaves all three as they were.
  screens.ansi->Finish();
  screens.ascii->Finish();
  if (group_file) groups.WriteGroups(*group_file);
  // A termination waits for all three, so they are replaced together.
  HeldTermination held;
  screens.ansi->Commit();
  screens.ascii->Commit();
  if (group_file) {
    NamingFailures(drives, DirPrefix(settings.ProBoardDir) + kGroupFileName, Access::kWrite,
                   [&] { group_file->Commit(); });
  }
  return true;
}

void WriteFindings(Console& console, const RunFindings& findings) {
  for (const RunFindings::Drive& drive : findings.drives) {
    std::string root = drive.root.empty() ? "no entry in dosdevices" : HostTextToCp437(drive.root);
    console.WriteWholeLine(std::string("Drive ") + drive.letter + ": (" + root + ") " + drive.name);
  }
  for (const RunFindings::Rename& rename : findings.renames) {
    console.WriteWholeLine("Group " + std::to_string(rename.group) + ": \"" + rename.old_name +
                           "\" -> \"" + rename.new_name + "\"");
  }
  if (!findings.finished) return;
  if (findings.drives.empty()) console.WriteWholeLine("No drive is enabled in DRIVES.CFG.");
  if (findings.renames.empty()) console.WriteWholeLine("No group would be renamed.");
  console.WriteWholeLine("Check finished: nothing was written.");
}

}  // namespace cord
