// SPDX-License-Identifier: MIT
// What sets one program's handling of failures apart from the other's: its
// module name in the stop report, and what its presence probe takes for absent.
#pragma once

#include <vector>

namespace cord {

// What sets the two programs apart when a probe or a failure ends them.
struct ProgramRules {
  // The module name as the stop report prints it, 8 characters.
  const char* module;
  // Failure numbers that the probe takes to mean that the file is not there.
  std::vector<int> absent_numbers;
  // After the probe's handler has written a failure number: true ends the run
  // as at a normal end (the updater), false stops with "STOP" (the editor).
  bool probe_ends_run;
  // A probe's failure on a broken drive other than C: (a map entry leading
  // nowhere, a folder the user may not read: dos/drive_state.h) reads as a
  // file not there, so the drive reads as empty and the run says why at the
  // end (the updater); else it is printed as any other.
  bool broken_drives_read_empty = false;
};

}  // namespace cord
