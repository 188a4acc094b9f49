// SPDX-License-Identifier: MIT
#include "updater/disc_detection.h"

#include "base/drive_letter.h"
#include "base/failure.h"
#include "base/number_text.h"
#include "base/real.h"
#include "base/text_rules.h"

namespace cord {

namespace {

// The group slot a catalogue entry (1 = the first) names; failure 6, with
// the entry and its number as the detail, beyond what a slot number can be.
int GroupOf(const DiscRecord& entry, std::size_t k) {
  try {
    return ToWhole(entry.GroupNumber);
  } catch (const Failure& failure) {
    throw Failure(failure.number(), failure.where(),
                  "disc entry " + std::to_string(k) + " of the catalogue has the group number" +
                      NumberText(entry.GroupNumber) + ", outside -32768 to 32767");
  }
}

}  // namespace

std::vector<int> GroupsNamed(const std::vector<DiscRecord>& catalogue) {
  std::vector<int> named;
  named.reserve(catalogue.size());
  for (const DiscRecord& entry : catalogue) {
    try {
      named.push_back(ToWhole(entry.GroupNumber));
    } catch (const Failure&) {
      // Failure 6 when the run names its group (GroupOf).
    }
  }
  return named;
}

std::string DiscDetector::DetectDisc(int i) {
  std::string name = kUnrecognized;
  if (!offline_pass_done_) {
    // Empty slots take part: their group 0 selects slot 0, which is never stored.
    std::size_t k = 0;
    for (DiscRecord& entry : catalogue_)
      groups_.SetGroupName(GroupOf(entry, ++k), entry.OfflineName);
    offline_pass_done_ = true;
  }
  if (unique_files_.empty()) {
    // Cleaning is the same for every drive, so each field is cleaned once a
    // run; a probe then only puts the letter before it, in memory kept.
    for (DiscRecord& entry : catalogue_) {
      std::string field = CleanAndStore(entry.UniqueFile).empty() ? "" : entry.UniqueFile.Text();
      field.erase(field.find_last_not_of(' ') + 1);  // trailing blanks are no part of a name
      unique_files_.push_back(std::move(field));
    }
  }
  for (std::size_t k = 1; k <= catalogue_.size(); ++k) {
    const std::string& field = unique_files_[k - 1];
    if (field.empty()) continue;
    path_.assign(1, DriveLetter(i));
    path_ += ':';
    path_ += field;
    if (!prober_.FileExists(path_)) continue;
    DiscRecord& entry = catalogue_[k - 1];
    name = entry.DiscName.Text();
    groups_.SetGroupName(GroupOf(entry, k), entry.OnlineName);
    break;
  }
  return name;
}

}  // namespace cord
