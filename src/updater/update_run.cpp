// SPDX-License-Identifier: MIT
#include "updater/update_run.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "base/cp437.h"
#include "base/drive_letter.h"
#include "base/failure.h"
#include "base/program_end.h"
#include "base/report_text.h"
#include "base/text_rules.h"
#include "dos/failure_details.h"
#include "dos/output_file.h"
#include "dos/probed_file.h"
#include "dos/replacement_directory.h"
#include "platform/link_protection.h"
#include "platform/termination.h"
#include "records/catalogue.h"
#include "records/drive_table.h"
#include "records/probe.h"
#include "records/settings.h"
#include "updater/disc_detection.h"
#include "updater/group_file.h"
#include "updater/screen_merge.h"

namespace cord {

namespace {

// What the run read that is not as it should be (a settings file of another
// length, a drive table cut short): the run goes on, but a checking run
// tells it, and so does the report of a failure that follows.
using Notes = std::vector<std::string>;

std::string Joined(const std::vector<std::string>& lines, const char* between) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : between) + line;
  return text;
}

// Runs `body`; a failure then carries the notes as further lines of its
// detail, and after the line of a run the probe ended they are printed.
template <typename Body>
void TellingNotes(Console& console, const Notes& notes, Body&& body) {
  try {
    body();
  } catch (const Failure& failure) {
    if (notes.empty()) throw;
    const std::string lines = Joined(notes, "\n");
    throw Failure(failure.number(), failure.where(),
                  failure.detail().empty() ? lines : failure.detail() + "\n" + lines);
  } catch (const RunEnded&) {
    for (const std::string& note : notes) console.WriteWholeLine(ShowControls(note));
    throw;
  }
}

// Puts the new outputs in place of the old ones, together: a termination
// waits for all of them. A failure after the first was replaced says in its
// detail which files are new and which are as they were. An output another
// run has replaced since this one saw it holds a newer run's result: then
// this run puts nothing more in place, and tells which one in `notes` (which
// only a checking run prints).
void CommitOutputs(DosDrives& drives, SettingsRecord& settings, Screens& screens,
                   OutputFile* group_file, Notes& notes) {
  const std::string text_dir = DirPrefix(settings.TextFilesDir);
  const std::string group_name = DirPrefix(settings.ProBoardDir) + kGroupFileName;
  struct Output {
    std::string name;
    OutputFile* file;
  };
  std::vector<Output> outputs{{text_dir + "CORDVANE.ANS", &screens.ansi->output()},
                              {text_dir + "CORDVANE.ASC", &screens.ascii->output()}};
  if (group_file != nullptr) outputs.push_back({group_name, group_file});
  auto newer = [&](const Output& output) {
    notes.push_back(output.name + " was replaced by another run meanwhile: this run " +
                    "leaves that newer result in place and publishes nothing more.");
  };
  // All are asked before the first is replaced, and each again by its
  // commit, just before its rename: a run stopped between two commits may
  // meet the files of a run that started after it. A run that replaces
  // nothing (the discs stayed) asks nothing.
  const bool replaces = std::any_of(outputs.begin(), outputs.end(),
                                    [](const Output& o) { return !o.file->Unchanged(); });
  if (!replaces) return;  // nothing to put in place: nothing to hold either
  HeldTermination held;
  for (const Output& output : outputs) {
    if (!output.file->StillAsSeen()) return newer(output);
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    try {
      const bool put = NamingFailures(drives, outputs[i].name, Access::kWrite,
                                      [&] { return outputs[i].file->Commit(); });
      if (!put) return newer(outputs[i]);
    } catch (const Failure& failure) {
      if (i == 0) throw;
      std::vector<std::string> replaced, kept;
      for (std::size_t k = 0; k < outputs.size(); ++k)
        (k < i ? replaced : kept).push_back(outputs[k].name);
      const std::string told =
          "Already new: " + Joined(replaced, ", ") + ". As they were: " + Joined(kept, ", ") + ".";
      throw Failure(failure.number(), failure.where(),
                    failure.detail().empty() ? told : failure.detail() + "\n" + told);
    }
  }
}

// The groups a checking run would rename, as loaded and as they are now.
void NoteRenames(const GroupFile& groups, RunFindings& findings) {
  for (const GroupFile::Rename& rename : groups.Renames()) {
    std::string old_name(rename.loaded.data(), 80);
    std::string new_name(rename.now.data(), 80);
    findings.renames.push_back({rename.slot, CleanField(old_name), CleanField(new_name)});
  }
}

// A drive in which no disc was found and that is broken (a map entry leading
// nowhere, a folder the user may not read: dos/drive_state.h) reads as empty,
// and a run that writes says so in a line of its own and counts it; a
// checking run tells it among its mistakes (publish_lint.h).
void TellBrokenDrive(DosDrives& drives, Console& console, int drive, const std::string& name,
                     const RunFindings* findings, int* broken_drives) {
  if (name != kUnrecognized) return;  // a disc was found: the drive works
  const DriveState state = drives.facts().StateOf(drive);
  if (!state.broken()) return;
  if (broken_drives != nullptr) ++*broken_drives;
  if (findings == nullptr) {
    console.WriteWholeLine(HostTextToCp437(CutLine(BrokenDriveLine(drive, state))));
  }
}

// What a checking run tells of an enabled drive: its root, kind and name,
// and a mounted CD whose names DOS does not see.
void NoteDrive(DosDrives& drives, int i, const std::string& name, RunFindings& findings) {
  std::string shown = name;
  const char letter = static_cast<char>('A' + i - 1);
  findings.drives.push_back({letter, drives.facts().Root(i).value_or(""), CleanField(shown),
                             drives.facts().StateOf(i).Shown()});
  if (drives.facts().ShowsHostNamesOfACd(i)) {
    findings.notes.push_back(std::string("Drive ") + letter +
                             ": is a mounted CD whose long names DOS does not see: map its "
                             "image or its device (/dev/sr0) in dosdevices instead");
  }
}

// The run from the loaded catalogue on: the groups, the screens, the drives
// and the outputs put in place, made by `outputs` (replaced, or checked only).
bool RunFromCatalogue(DosDrives& drives, Console& console, Prober& prober, SettingsRecord& settings,
                      const DriveTable& drive_table, std::vector<DiscRecord>& catalogue,
                      const OutputFiles& outputs, Notes& notes, RunFindings* findings,
                      int* broken_drives) {
  // The outputs' new files share their directories, each synced once.
  ReplacementDirectories directories;
  GroupFile groups;
  groups.LoadGroups(drives, settings, GroupsNamed(catalogue));

  // The screens must not overwrite their own templates.
  if (drives.SameDirectory(DirPrefix(settings.TextFilesDir), DirPrefix(settings.CordvaneDir))) {
    console.WriteText(kSameDirectories, Ending::kLineEnd);
    return false;
  }
  // Every output is checked and begun before anything is written.
  Screens screens = OpenScreens(drives, settings, outputs);

  DiscDetector detector(catalogue, groups, prober);
  for (int i = 1; i <= kDriveCount; ++i) {
    if (drive_table[i] == 0.0f) continue;
    screens.ansi->AdvanceToDrive(i);
    screens.ascii->AdvanceToDrive(i);
    std::string name = detector.DetectDisc(i);
    screens.ansi->WriteField(name);
    screens.ascii->WriteField(name);
    TellBrokenDrive(drives, console, i, name, findings, broken_drives);
    if (findings != nullptr) NoteDrive(drives, i, name, *findings);
  }

  FinishScreens(screens);
  // The group file is replaced only when the groups it is to hold differ from
  // those it holds (a run that finds every disc where the last one did leaves
  // it as it is); it is begun, and so checked, before any file is replaced.
  std::unique_ptr<OutputFile> group_file;
  if (groups.NeedsWriting()) {
    group_file = groups.BeginGroups(drives, settings, outputs);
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
  CommitOutputs(drives, settings, screens, group_file.get(), notes);
  if (findings != nullptr) {
    NoteRenames(groups, *findings);
    findings->finished = true;
  }
  return true;
}

}  // namespace

bool UpdateRun(DosDrives& drives, Console& console, RunFindings* findings, int* broken_drives) {
  Prober prober(drives, console, UpdaterRules());
  // A file the run cannot go without: kept open in `probed` when there, else
  // its "ERROR: " line and the line saying where it was looked for (the
  // host directory, for a run started in the wrong one).
  ProbedFile probed;
  auto needed = [&](std::string_view name, const char* missing) {
    if (prober.FileExists(name, &probed)) return true;
    console.WriteText(missing, Ending::kLineEnd);
    console.WriteWholeLine(
        HostTextToCp437(DescribeFailure(drives, name, prober.absent_number(), Access::kRead)));
    return false;
  };

  console.ClearScreen();
  if (!needed(kSettingsName, kNoSettings)) return false;
  // A checking run tells the notes with its findings; any other, below a
  // failure that follows.
  Notes below_failure;
  Notes& notes = findings != nullptr ? findings->notes : below_failure;
  if (findings != nullptr) {
    for (const std::string& setting : UnprotectedLinks(drives.fs())) {
      notes.push_back("Warning: " + setting +
                      " is 0, so other users' links can pass for root's: set it to 1.");
    }
  }
  auto note = [&](std::string text) {
    // A note is one line, below a failure's detail too.
    if (!text.empty()) notes.push_back(ShowControls(text));
  };
  std::string settings_note;
  SettingsRecord settings = ReadSettings(std::move(probed), &settings_note);
  note(settings_note);
  bool completed = false;
  TellingNotes(console, below_failure, [&] {
    if (!needed(kDriveTableName, kNoDriveTable)) return;
    DriveTable drive_table;
    note(ShortTableNote(ReadDriveTable(std::move(probed), drive_table)));
    if (!needed(DiscPath(settings), kNoCatalogue)) return;
    std::vector<DiscRecord> catalogue = LoadCatalogue(std::move(probed));
    // The one choice between a run that publishes and one that checks.
    const ReplacingOutputs replacing;
    const CheckingOutputs checking;
    const OutputFiles& outputs =
        findings != nullptr ? static_cast<const OutputFiles&>(checking) : replacing;
    completed = RunFromCatalogue(drives, console, prober, settings, drive_table, catalogue, outputs,
                                 notes, findings, broken_drives);
  });
  return completed;
}

void WriteFindings(Console& console, const RunFindings& findings) {
  for (const RunFindings::Drive& drive : findings.drives) {
    std::string root =
        drive.root.empty() ? "no entry in dosdevices" : HostTextToCp437(ShowControls(drive.root));
    if (!drive.root.empty() && !drive.kind.empty())
      root += ", " + HostTextToCp437(ShowControls(drive.kind));
    console.WriteWholeLine(std::string("Drive ") + drive.letter + ": (" + root + ") " + drive.name);
  }
  for (const RunFindings::Rename& rename : findings.renames) {
    console.WriteWholeLine("Group " + std::to_string(rename.group) + ": \"" + rename.old_name +
                           "\" -> \"" + rename.new_name + "\"");
  }
  for (const std::string& note : findings.notes) console.WriteWholeLine(ShowControls(note));
  if (!findings.finished) return;
  if (findings.drives.empty()) console.WriteWholeLine("No drive is enabled in DRIVES.CFG.");
  if (findings.renames.empty()) console.WriteWholeLine("No group would be renamed.");
  console.WriteWholeLine("Check finished: nothing was written.");
}

}  // namespace cord
