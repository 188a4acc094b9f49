// SPDX-License-Identifier: MIT
// CORDCFG, the configuration editor: the sysop sets the directories, the
// drive letters and the disc catalogue that CORDVANE works from.
#include "editor/editor_main.h"

int main(int argc, char** argv) { return cord::EditorMain(argc, argv); }
