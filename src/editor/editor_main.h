// The editor as a program: a full-screen terminal view when standard input
// and output are both terminals, a plain stream otherwise.
#pragma once

namespace cord {

// Runs the editor in the current directory; returns the exit status (0).
int EditorMain();

}  // namespace cord
