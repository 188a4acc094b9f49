// SPDX-License-Identifier: MIT
// Ways a program ends other than by a numbered failure; each unwinds to the
// program's main loop, which ends the run the way the rules say.
#pragma once

#include <source_location>
#include <string>

namespace cord {

// The updater ends its run at once as at a normal end (nothing more written).
struct RunEnded {};

// A program stops itself: the stop report with the message "STOP", and the
// detail of what made it stop when there is one.
struct StopRequested {
  std::source_location where = std::source_location::current();
  std::string detail;
};

// Ctrl-C in a line entry: "*Break*" is already written; end as after a fatal stop.
struct BreakRequested {};

// SIGTERM or SIGHUP, or the end of scripted input: end at once, asking nothing.
struct Terminated {};

}  // namespace cord
