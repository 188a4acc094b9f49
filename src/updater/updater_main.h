// SPDX-License-Identifier: MIT
// The updater as a program: the drive map of the start directory, the
// console on standard output, and the run ended the way the rules say.
#pragma once

#include "base/console.h"
#include "base/key_source.h"
#include "platform/host_fs.h"

namespace cord {

// Runs one update in the current directory, or what the arguments ask for
// (the usage text, the version, a checking run); returns the exit status: 2
// for an unknown option, 1 for a check that found a failure or a run with
// --exit-status that reported one, else 0.
int UpdaterMain(int argc, const char* const* argv);

// How the updater is asked to run.
struct UpdaterOptions {
  // The checking run (--check): writes nothing, reports what it found, and
  // ends with 1 when the run would stop or print a failure.
  bool check = false;
  // --exit-status: a run that printed a failure line or a stop report ends
  // with 1 (for the scheduler's monitoring); without it every run ends with 0.
  bool exit_status = false;
  // The process ends when the run does: the directories the drives hold
  // open are left for the kernel to close, not closed one by one.
  bool ends_process = false;
};

// The program on any host file system and console: opens the start directory
// (the current directory of `fs`), runs the update and ends it the way the
// rules say, with the closing prompt read from `prompt_keys` unless that is
// null. Returns the exit status. UpdaterMain is this over the real host;
// tests run it over memory.
int RunUpdater(HostFs& fs, Console& console, KeySource* prompt_keys, UpdaterOptions options = {});

}  // namespace cord
