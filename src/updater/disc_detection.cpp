#include "updater/disc_detection.h"

#include "base/real.h"
#include "base/text_rules.h"

namespace cord {

std::string DiscDetector::DetectDisc(int i) {
  std::string name = kUnrecognized;
  if (!offline_pass_done_) {
    // Empty slots take part: their group 0 selects slot 0, which is never stored.
    for (DiscRecord& entry : catalogue_) groups_.SetGroupName(ToWhole(entry.GroupNumber), entry.OfflineName);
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
  for (std::size_t k = 0; k < catalogue_.size(); ++k) {
    const std::string& field = unique_files_[k];
    if (field.empty()) continue;
    path_.assign(1, static_cast<char>(i + 64));
    path_ += ':';
    path_ += field;
    if (prober_.FileExists(path_) == 0.0f) continue;
    DiscRecord& entry = catalogue_[k];
    name = entry.DiscName.Text();
    groups_.SetGroupName(ToWhole(entry.GroupNumber), entry.OnlineName);
    break;
  }
  return name;
}

}  // namespace cord
