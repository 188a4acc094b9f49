// SPDX-License-Identifier: MIT
#include "records/probe.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/drive_letter.h"
#include "base/failure.h"
#include "base/program_end.h"
#include "base/report_text.h"
#include "dos/failure_details.h"
#include "dos/probed_file.h"

namespace cord {

const ProgramRules& UpdaterRules() {
  static const ProgramRules rules{
      "CORDVANE", {kFileNotFound, kPathNotFound, kPermissionDenied}, true, true};
  return rules;
}

const ProgramRules& EditorRules() {
  static const ProgramRules rules{"CORDCFG ", {kFileNotFound, kPathNotFound}, false};
  return rules;
}

bool Prober::OnABrokenDrive(std::string_view dos_name) {
  if (!rules_.broken_drives_read_empty || dos_name.size() < 2 || dos_name[1] != ':') return false;
  const int drive = DriveNumber(dos_name[0]);
  if (drive == 0 || drive == DriveNumber('C')) return false;
  // Judged once a run: the drive's later probes meet the same root.
  if (broken_[drive] == 0)
    broken_[drive] = drives_.facts().StateOf(drive, /*fresh=*/true).broken() ? 1 : -1;
  return broken_[drive] > 0;
}

bool Prober::FileExists(std::string_view dos_name, ProbedFile* keep) {
  absent_flag_ = false;
  absent_number_ = 0;
  // The open reports its failure as a number: most probes on a drive miss,
  // and a thrown failure for each would cost more than the open.
  if (int number = keep != nullptr ? TryOpenToRead(drives_, dos_name, keep)
                                   : TryOpenAndClose(drives_, dos_name)) {
    const std::vector<int>& absent = rules_.absent_numbers;
    if (std::find(absent.begin(), absent.end(), number) == absent.end() &&
        !OnABrokenDrive(dos_name)) {
      console_.WriteInteger(number, Ending::kNextZone);
      console_.WriteInteger(0, Ending::kLineEnd);
      // What failed is found out only now, by looking at the name again:
      // the probes that miss, the common case, build no text.
      StopRequested stop;
      stop.detail = CutLine(DescribeFailure(drives_, dos_name, number, Access::kRead));
      console_.WriteWholeLine(HostTextToCp437(stop.detail));
      if (rules_.probe_ends_run) throw RunEnded{};
      throw stop;
    }
    absent_flag_ = true;
    absent_number_ = number;
  }
  return !absent_flag_;
}

}  // namespace cord
