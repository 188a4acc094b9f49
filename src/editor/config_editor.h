// SPDX-License-Identifier: MIT
// The configuration editor's main loop: load the three files, show the main
// menu until the sysop quits, then write all three.
#pragma once

#include <string>
#include <vector>

#include "base/console.h"
#include "base/key_source.h"
#include "base/version.h"
#include "dos/dos_drives.h"
#include "editor/live_check.h"
#include "records/catalogue.h"
#include "records/drive_table.h"
#include "records/settings.h"

namespace cord {

// The two lines at the top of the main menu; E0h is the alpha after the
// version ("v1.0α").
constexpr const char* kMenuTitle =
    "CORDCFG v" CORD_VERSION_SHOWN " - configuration for the CORDVANE disc status updater";
constexpr const char* kMenuSubtitle = "Directories, CD drive letters and the catalogue of 40 discs";

class ConfigEditor {
 public:
  ConfigEditor(DosDrives& drives, Console& console, KeySource& keys)
      : drives_(drives), console_(console), keys_(keys) {}

  // Start, main menu until Q, quit and save. Failures unwind to the caller.
  // A quit that finds a file it cannot write stays in the menu, with the
  // failure shown below it and everything typed still in memory; one that
  // finds the ProBoard or text-files directory missing warns first.
  void Run();

 private:
  void Start();
  void ShowMenu();
  void EnterDirectory(const char* label, Text80& field);
  // The disc entry editor, with its live check on drives of its own.
  void EditDiscSlots();
  // Checks that all three files can be written where they go, then writes
  // them; false, with the failure kept for the menu, when a check fails and
  // nothing has been written, and false with a warning the first time the
  // ProBoard or text-files directory does not exist.
  bool QuitAndSave();

  DosDrives& drives_;
  Console& console_;
  KeySource& keys_;
  SettingsRecord settings_;
  DriveTable drive_table_;
  EditorSlots slots_;
  // False when the start found no program directory and began with fresh slots.
  bool catalogue_loaded_ = true;
  // The lines shown below the menu once, after a quit that could not save:
  // the failure's message and its detail. Empty otherwise.
  std::vector<std::string> notice_;
  // The status line the next menu shows (the new board, a quit's summary),
  // kept through the action chosen there.
  std::string status_;
  // The disc editor's look-up of unique files on the drives; its worker is
  // waited for only briefly when the editor ends.
  LiveCheck live_check_;
  // The last key was a Q that warned of a ProBoard or text-files directory
  // that does not exist: a Q right after it saves anyway.
  bool warned_ = false;
};

}  // namespace cord
