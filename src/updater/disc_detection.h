// SPDX-License-Identifier: MIT
// Finding out which catalogued disc is in a drive, by the presence of each
// disc's unique file, and naming the discs' file groups online or offline.
#pragma once

#include <string>
#include <vector>

#include "records/catalogue.h"
#include "records/probe.h"
#include "updater/group_file.h"

namespace cord {

// The name text of a drive whose disc is not in the catalogue.
constexpr const char* kUnrecognized = "Unrecognized CD!";

// The group slots the catalogue's entries name (those a run can count),
// whose records a run reads from the group file.
std::vector<int> GroupsNamed(const std::vector<DiscRecord>& catalogue);

class DiscDetector {
 public:
  DiscDetector(std::vector<DiscRecord>& catalogue, GroupFile& groups, Prober& prober)
      : catalogue_(catalogue), groups_(groups), prober_(prober) {}

  // For drive i (1 = A): the first catalogue entry whose unique file the drive
  // holds gives its group the online name and its DiscName as the result;
  // otherwise the result is "Unrecognized CD!". The first call of a run also
  // gives every catalogued group its offline name, so that after the run only
  // the groups of discs found in some drive are online.
  std::string DetectDisc(int i);

 private:
  std::vector<DiscRecord>& catalogue_;
  GroupFile& groups_;
  Prober& prober_;
  bool offline_pass_done_ = false;
  // Each entry's cleaned unique file without trailing blanks, empty for none.
  std::vector<std::string> unique_files_;
  // The path probed, built anew in the same memory for every probe.
  std::string path_;
};

}  // namespace cord
