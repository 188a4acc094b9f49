// SPDX-License-Identifier: MIT
// DOSBox as the oracle of what a real DOS finds on a drive: a batch file of
// `IF EXIST` lines, or of opens, run headless over a host directory or a CD image.
#pragma once

#include <string>
#include <vector>

#include "kit/process.h"

namespace cord::test {

// What D: is in DOSBox: a host directory (`mount`) or an ISO 9660 image
// (`imgmount -t iso`).
enum class DosBoxDrive { kDirectory, kIsoImage };

// Runs DOSBox once with `drive_path` as D: and asks `IF EXIST D:\NAME` of
// each of `names` (DOS path names below D:\). Returns one answer per name;
// throws std::runtime_error when DOSBox did not run to the end of its batch
// file (a minute at most, more for a long list).
std::vector<bool> DosBoxFinds(const std::string& dosbox, DosBoxDrive kind,
                              const std::string& drive_path, const std::vector<std::string>& names);

// Runs DOSBox once with `drive_path` as D: and opens each of `names` (DOS
// path names below D:\, blanks allowed) for reading, as the DOS program
// does: one DOS error per name, 0 opened, 2 file not found, 3 path not
// found, 5 access denied (a folder). The opener is a 43-byte program the
// kit writes to C: itself.
std::vector<int> DosBoxOpens(const std::string& dosbox, DosBoxDrive kind,
                             const std::string& drive_path, const std::vector<std::string>& names);

// Runs DOSBox once and lists each of `folders` (DOS paths below D:\, "" for
// the root) with `DIR /B`: the names DOS shows there, one list per folder.
std::vector<std::vector<std::string>> DosBoxLists(const std::string& dosbox, DosBoxDrive kind,
                                                  const std::string& drive_path,
                                                  const std::vector<std::string>& folders);

}  // namespace cord::test
