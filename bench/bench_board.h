// SPDX-License-Identifier: MIT
// Generated data for the benchmarks: screen templates with a placeholder for
// every drive letter, and whole large boards for the run benchmark.
#pragma once

#include <cstddef>
#include <string>

#include "kit/files.h"
#include "kit/scratch_dir.h"

namespace cord::bench {

// Width of every placeholder's field in generated templates.
constexpr int kFieldWidth = 40;

// A template of `size` bytes (ANSI colour codes when `ansi`) made of 27
// stretches of filler rows with the placeholders of drives A to Z between
// them; holds no 01h, 02h or 1Ah byte outside the placeholders.
std::string MakeTemplate(std::size_t size, bool ansi);

// How the generated board's unique files appear on the drives.
enum class Layout {
  kExact,  // each drive holds one disc's \DATA\DISCnn.ID, spelled as catalogued, found
           // at a different catalogue slot in every drive (1 in A: to 40 in Z:)
  kLower,  // the same files, every host name in lower case
  kHits,   // every drive holds disc 1's file, so each drive's first probe finds it
  kBlank,  // as kExact, but no catalogue entry names a unique file (no probes)
  kWide,   // as kExact, with kWideNames more names in D:'s \DATA folder
};

// The names a wide board adds to one folder: three in four valid 8.3 names,
// the rest long names DOS shows by an alias.
constexpr int kWideNames = 100000;

// What a generated board holds, for the script's arithmetic.
struct BoardFacts {
  int probes = 0;  // unique-file probes a run makes
  int found = 0;   // of them, probes that find their file
};

// Writes a board below `dir` (which must exist): start directory
// dir/c/CORDVANE, 26 enabled drives mapped through its dosdevices, 40
// catalogue entries, 1,000 group records and two templates of `template_size`.
BoardFacts WriteBoard(const std::string& dir, Layout layout, std::size_t template_size);

// Scratch directories (made in memory, Place::kMemory) and whole files come
// from the test kit.
using test::ScratchDir;
using test::WriteFile;

}  // namespace cord::bench
