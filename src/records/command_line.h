// SPDX-License-Identifier: MIT
// The command line both programs take: none is needed, and only the asking
// for help or the version (and, for the updater, a checking run) is read.
#pragma once

#include <string_view>

namespace cord {

// What a program's arguments ask for.
enum class Invocation {
  kRun,      // the program's work, as without arguments
  kCheck,    // the updater's checking run (--check)
  kHelp,     // the usage text (-h, --help)
  kVersion,  // the version (-V, --version)
};

// The first of -h, --help, -V, --version among the arguments decides; else
// --check when the program takes it (`takes_check`); every other argument
// is ignored, as the programs always did.
Invocation ReadInvocation(int argc, const char* const* argv, bool takes_check);

// Answers the asking for help or the version on standard output: `usage`,
// or "PROGRAM VERSION"; true when it did, so that the program ends there
// having opened, created and cleared nothing.
bool AnswerInvocation(Invocation invocation, std::string_view program, std::string_view usage);

}  // namespace cord
