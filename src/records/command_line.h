// SPDX-License-Identifier: MIT
// The command line both programs take: none is needed; the asking for help or
// the version, the updater's options, and a mistyped option are read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cord {

// What a program's arguments ask for.
enum class Invocation {
  kRun,      // the program's work, as without arguments
  kCheck,    // the updater's checking run (--check)
  kList,     // the updater's listing of a DOS folder (--list PATH)
  kHelp,     // the usage text (-h, --help)
  kVersion,  // the version (-V, --version)
  kMistake,  // an option the program does not know: it does nothing
  kMapFrom,  // the updater's drive map made from a configuration (--map-from FILE)
};

struct CommandLine {
  Invocation invocation = Invocation::kRun;
  // --exit-status: a run that reported a failure ends with status 1.
  bool exit_status = false;
  // The first unknown option, or bare option name, for kMistake.
  std::string mistake;
  // The DOS path of --list PATH (or --list=PATH), for kList.
  std::string list_path;
  // The configuration file of --map-from FILE (or --map-from=FILE).
  std::string map_from;
};

// The first of -h, --help, -V, --version among the arguments decides; else
// an argument that starts with "-" and is no option of the program (the
// updater's are `updater_options`: --check, --exit-status) is a mistake, so
// that a mistyped --check does not make a real run; so is a bare argument
// that is an option's name without its dashes ("check", "exit-status",
// "help", "version", and the updater's "list" and "map-from"); else --map-from
// FILE (its FILE the next argument; without one, or with --check or --list, it
// is a mistake); else --list PATH (a --list without its path is a mistake);
// else --check. Other arguments that do not start with "-", and everything
// after "--", are ignored, as the programs always did.
CommandLine ReadCommandLine(int argc, const char* const* argv, bool updater_options);

// Answers what ends the program before its work: the help (`usage`) or the
// version on standard output, status 0; a mistake as a line naming it and the
// first line of `usage` on standard error, status 2. Nothing else happens
// then: nothing is opened, created or cleared. No value when the program is to
// do its work.
std::optional<int> AnswerInvocation(const CommandLine& line, std::string_view program,
                                    std::string_view usage);

}  // namespace cord
