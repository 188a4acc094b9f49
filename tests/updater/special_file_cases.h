// SPDX-License-Identifier: MIT
// FIFOs, sockets and devices where the updater wants a file: where each is
// planted and what the run then prints. One table, run in memory with every
// kind of special file (race_test.cpp) and on disk through the real program
// with the kinds the host lets the test make (tests/faults/special_file_test.cpp).
#pragma once

namespace cord::test {

struct SpecialFileCase {
  const char* where;    // below C:
  const char* outcome;  // the start of what the run prints
};

// An input the probe asks for reads as a name not there, a template, the
// group file and a screen are refused, and a unique file means the disc is
// not there.
inline constexpr SpecialFileCase kSpecialFileCases[] = {
    {"CORDVANE.CFG", "ERROR: CORDVANE.CFG not found"},
    {"DRIVES.CFG", "ERROR: DRIVES.CFG not found"},
    {"CV/DISCS.DAT", "ERROR: DISCS.DAT not found"},
    {"CV/CORDVANE.ANS", "\nPath/File access error"},
    {"CV/CORDVANE.ASC", "\nPath/File access error"},
    {"PB/FGROUPS.PB", "\nPath/File access error"},
    {"PB/TXT/CORDVANE.ANS", "\nPath/File access error"},
    {"PB/TXT/CORDVANE.ASC", "\nPath/File access error"},
    {"TOOLS.ID", ""},
};

}  // namespace cord::test
