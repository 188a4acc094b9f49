// SPDX-License-Identifier: MIT
#include "dos/checked_output.h"

#include "dos/failure_details.h"

namespace cord {

CheckedOutput::CheckedOutput(DosDrives& drives, std::string_view dos_name) : drives_(drives) {
  CheckWritable(drives, dos_name);
  // The lookup CheckWritable made, kept: the file a replacement would replace.
  host_ = drives.ResolveForReplacing(dos_name);
  begun_ = OutputSeen::Of(host_.exists, host_.info);
}

bool CheckedOutput::StillAsSeen() {
  if (!seen_.known) return true;
  const int dir = drives_.Directory(host_.directory).handle();
  if (dir < 0) return true;
  FileInfo now;
  return seen_.Matches(drives_.fs().StatAt(dir, host_.name, &now), now);
}

}  // namespace cord
