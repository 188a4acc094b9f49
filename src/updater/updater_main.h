// The updater as a program: the drive map of the start directory, the
// console on standard output, and the run ended the way the rules say.
#pragma once

namespace cord {

// Runs one update in the current directory; returns the exit status (0).
int UpdaterMain();

}  // namespace cord
