// SPDX-License-Identifier: MIT
// The updater as a program: the drive map of the start directory, the
// console on standard output, and the run ended the way the rules say.
#pragma once

#include "base/console.h"
#include "base/key_source.h"
#include "platform/host_fs.h"

namespace cord {

// Runs one update in the current directory, or what the arguments ask for
// (the usage text, the version, a checking run); returns the exit status (0).
int UpdaterMain(int argc, const char* const* argv);

// The program on any host file system and console: opens the start directory
// (the current directory of `fs`), runs the update and ends it the way the
// rules say, with the closing prompt read from `prompt_keys` unless that is
// null; with `check`, the run writes nothing and reports what it found.
// Returns the exit status (0). UpdaterMain is this over the real host; tests
// run it over memory.
int RunUpdater(HostFs& fs, Console& console, KeySource* prompt_keys, bool check = false);

}  // namespace cord
