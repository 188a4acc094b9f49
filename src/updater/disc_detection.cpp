#include "updater/disc_detection.h"

#include "base/drive_letter.h"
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
  for (DiscRecord& entry : catalogue_) {
    if (CleanAndStore(entry.UniqueFile).empty()) continue;
    std::string field = entry.UniqueFile.Text();
    field.erase(field.find_last_not_of(' ') + 1);  // trailing blanks are no part of a name
    std::string path = std::string(1, DriveLetter(i)) + ":" + field;
    if (!prober_.FileExists(path)) continue;
    name = entry.DiscName.Text();
    groups_.SetGroupName(ToWhole(entry.GroupNumber), entry.OnlineName);
    break;
  }
  return name;
}

}  // namespace cord
