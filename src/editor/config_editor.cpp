// SPDX-License-Identifier: MIT
#include "editor/config_editor.h"

#include "base/cp437.h"
#include "base/failure.h"
#include "base/text_rules.h"
#include "dos/failure_details.h"
#include "dos/replacement_directory.h"
#include "editor/disc_editor.h"
#include "editor/drive_letter_list.h"
#include "editor/drive_toggler.h"
#include "editor/line_entry.h"
#include "editor/quit_notices.h"
#include "records/probe.h"

namespace cord {

namespace {

// True when no slot holds a group number or any text.
bool AllSlotsEmpty(EditorSlots slots) {
  for (DiscRecord& slot : slots) {
    if (slot.GroupNumber != 0.0f || !CleanAndStore(slot.OnlineName).empty() ||
        !CleanAndStore(slot.OfflineName).empty() || !CleanAndStore(slot.DiscName).empty() ||
        !CleanAndStore(slot.UniqueFile).empty()) {
      return false;
    }
  }
  return true;
}

}  // namespace

void ConfigEditor::Run() {
  Start();
  bool redraw = true;
  for (;;) {
    if (redraw) ShowMenu();
    std::string key = UpperCase(ReadKey(keys_));
    // Only a Q right after the warning saves past it: another key withdraws
    // the warning, so the menu is drawn again without it. Any other key that
    // does nothing leaves the screen as it stands, row 25 too.
    const bool warning_shown = warned_;
    if (key[0] != 'Q') warned_ = false;
    redraw = true;
    switch (key[0]) {
      case 'C': EnterDirectory(" Cordvane Directory: ", settings_.CordvaneDir); break;
      case 'P': EnterDirectory(" ProBoard Directory: ", settings_.ProBoardDir); break;
      case 'T': EnterDirectory(" TextFiles Directory: ", settings_.TextFilesDir); break;
      case 'D': ToggleDrives(console_, keys_, drive_table_); break;
      case 'E': EditDiscSlots(); break;
      case 'Q':
        if (QuitAndSave()) return;
        break;
      default: redraw = warning_shown; break;
    }
  }
}

void ConfigEditor::Start() {
  // Said on the first menu's status line: started where no board is, the
  // sysop learns where the new one's files will go.
  status_ = NewBoardNotice(drives_);
  settings_ = ReadSettings(drives_);
  Prober prober(drives_, console_, EditorRules());
  if (prober.FileExists(kDriveTableName)) ReadDriveTable(drives_, drive_table_);
  try {
    slots_ = LoadSlots(drives_, DiscPath(settings_));
  } catch (const Failure& failure) {
    // A program directory that does not exist must not lock the sysop out of
    // the editor that corrects it: start with fresh slots and create nothing.
    if (failure.number() != kPathNotFound) throw;
    slots_ = EditorSlots();
    catalogue_loaded_ = false;
  }
}

void ConfigEditor::ShowMenu() {
  console_.SetStatusLine("");
  console_.ClearScreen();
  console_.WriteText(kMenuTitle, Ending::kLineEnd);
  console_.WriteText(kMenuSubtitle, Ending::kLineEnd);
  console_.WriteText("", Ending::kLineEnd);
  console_.WriteText("<C>ordvane Directory:  " + CleanAndStore(settings_.CordvaneDir),
                     Ending::kLineEnd);
  console_.WriteText("<P>roBoard Directory:  " + CleanAndStore(settings_.ProBoardDir),
                     Ending::kLineEnd);
  console_.WriteText("<T>extfiles Directory: " + CleanAndStore(settings_.TextFilesDir),
                     Ending::kLineEnd);
  console_.WriteText("<D>rive Letters:       ", Ending::kNone);
  console_.WriteText(DriveLetterList(console_, drive_table_), Ending::kLineEnd);
  console_.WriteText("", Ending::kLineEnd);
  console_.WriteText("<E>dit Disc Information", Ending::kLineEnd);
  console_.WriteText("<Q>uit to DOS", Ending::kLineEnd);
  console_.WriteText("", Ending::kLineEnd);
  console_.WriteText("Select:", Ending::kLineEnd);
  // Shown once: the next action redraws the menu without it.
  for (const std::string& line : notice_) console_.WriteWholeLine(line);
  notice_.clear();
  console_.SetStatusLine(status_);
  status_.clear();
}

void ConfigEditor::EditDiscSlots() {
  // Each question opens the drives anew on the worker: the discs in them
  // change while the editor runs, and the editor's own drives stay its own.
  HostFs* fs = &drives_.fs();
  const std::string start = drives_.HostDirectory("").value_or(".");
  auto answer = [fs, start](const UniqueFileQuestion& question) {
    std::string error;
    std::optional<DosDrives> drives = DosDrives::Open(*fs, start, &error);
    if (!drives) return std::string();
    return WhereIsUniqueFile(*drives, question);
  };
  EditDiscs(console_, keys_, slots_, drive_table_, {live_check_, answer});
}

void ConfigEditor::EnterDirectory(const char* label, Text80& field) {
  console_.WriteText("", Ending::kLineEnd);
  console_.WriteText(label, Ending::kLineEnd);
  field.Assign(EnterText(console_, keys_, 80));
  std::string cleaned = CleanAndStore(field);
  if (cleaned.empty() || cleaned.back() != '\\') field.Assign(cleaned + "\\");
  field.Assign(UpperCase(field.Text()));
}

bool ConfigEditor::QuitAndSave() {
  // The sysop may have made directories while the editor ran: what the drive
  // layer knows of the disk from the start no longer holds.
  drives_.Directory(drives_.HostDirectory("").value_or(".")).Changed();
  std::string path = DiscPath(settings_);
  // Everything typed is still only in memory: a file that cannot be written
  // where it goes must not cost it.
  std::string checked;
  try {
    for (const std::string& name :
         {std::string(kSettingsName), std::string(kDriveTableName), path}) {
      checked = name;
      CheckWritable(drives_, name);
    }
  } catch (const Failure& failure) {
    notice_ = RefusedQuitNotice(drives_, checked, failure);
    status_ = QuitSummary(notice_, /*refused=*/true);
    warned_ = false;
    return false;
  }
  // The updater needs the two directories only when it runs: saving with one
  // missing is allowed, but not unnoticed.
  if (!warned_) {
    notice_ = MissingDirectoryWarning(drives_, settings_);
    status_ = QuitSummary(notice_, /*refused=*/false);
    warned_ = !notice_.empty();
    if (warned_) return false;
  }
  // The three files' new files share their directories, each synced once.
  ReplacementDirectories saved;
  WriteSettings(drives_, settings_);
  WriteDriveTable(drives_, drive_table_);
  if (!catalogue_loaded_ && AllSlotsEmpty(slots_)) {
    // Started without a catalogue and nothing was typed into it: the
    // corrected directory's catalogue is kept rather than blanked.
    slots_ = LoadSlots(drives_, path);
  }
  SaveSlots(drives_, path, slots_);
  // The screen left behind at the end is the DOS program's alone.
  console_.SetStatusLine("");
  return true;
}

}  // namespace cord
