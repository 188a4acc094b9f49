// SPDX-License-Identifier: MIT
// CORDVANE, the disc status updater: run unattended beside the board, it
// updates the file groups and the caller screens from the discs in the drives.
#include "updater/updater_main.h"

int main(int argc, char** argv) { return cord::UpdaterMain(argc, argv); }
