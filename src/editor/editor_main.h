// SPDX-License-Identifier: MIT
// The editor as a program: a full-screen terminal view when standard input
// and output are both terminals, a plain stream otherwise.
#pragma once

namespace cord {

// Runs the editor in the current directory, or what the arguments ask for
// (the usage text, the version); returns the exit status (0).
int EditorMain(int argc, const char* const* argv);

}  // namespace cord
