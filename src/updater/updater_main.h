// The updater as a program: the drive map of the start directory, the
// console on standard output, and the run ended the way the rules say.
#pragma once

#include "base/console.h"
#include "base/key_source.h"
#include "platform/host_fs.h"

namespace cord {

// Runs one update in the current directory; returns the exit status (0).
int UpdaterMain();

// The program on any host file system and console: opens the start directory
// (the current directory of `fs`), runs the update and ends it the way the
// rules say, with the closing prompt read from `prompt_keys` unless that is
// null. Returns the exit status (0). UpdaterMain is this over the real host;
// tests run it over memory.
int RunUpdater(HostFs& fs, Console& console, KeySource* prompt_keys);

}  // namespace cord
