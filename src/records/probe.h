// SPDX-License-Identifier: MIT
// The file presence probe: tries to open a file and catches the failure, so a
// program can find out whether a file is there before it depends on it.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/program_rules.h"
#include "dos/dos_drives.h"
#include "dos/probed_file.h"

namespace cord {

// The updater: a file held locked by another program (70) counts as absent.
const ProgramRules& UpdaterRules();
// The editor.
const ProgramRules& EditorRules();

class Prober {
 public:
  Prober(DosDrives& drives, Console& console, const ProgramRules& rules)
      : drives_(drives), console_(console), rules_(rules) {}

  // True when `dos_name` can be opened for reading, false when the open fails
  // with one of the absent numbers. Any other failure writes its number with the
  // next-zone ending and 0 with a line end, then the detail line of what
  // failed, then throws RunEnded or StopRequested (with that detail) as the
  // program's rules say. With `keep`, a file found stays open there for the
  // read that follows the probe. A failure on a broken drive, where the
  // rules say so, is absent too (ProgramRules::broken_drives_read_empty).
  bool FileExists(std::string_view dos_name, ProbedFile* keep = nullptr);

  // True when the last probe met an absent number.
  bool absent_flag() const { return absent_flag_; }
  // That number (53 file not found, 76 path not found, ...), 0 when none.
  int absent_number() const { return absent_number_; }

 private:
  DosDrives& drives_;
  Console& console_;
  const ProgramRules& rules_;
  // True when `dos_name` lies on a drive other than C: that is broken and
  // the rules read such a drive as empty.
  bool OnABrokenDrive(std::string_view dos_name);

  bool absent_flag_ = false;
  int absent_number_ = 0;
  // Per drive (1 for A): 0 not judged yet, 1 broken, -1 not.
  std::array<signed char, 27> broken_{};
};

}  // namespace cord
