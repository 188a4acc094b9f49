// The updater as a program: the drive map of the start directory, the
// console on standard output, and the run ended the way the rules say.
#pragma once

namespace cord {

// Runs one update in the current directory, or what the arguments ask for
// (the usage text, the version, a checking run); returns the exit status (0).
int UpdaterMain(int argc, const char* const* argv);

}  // namespace cord
