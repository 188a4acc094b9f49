// SPDX-License-Identifier: MIT
#include "records/start_directory.h"

#include <string>

#include "base/cp437.h"
#include "base/report_text.h"
#include "dos/trust_anchor.h"

namespace cord {

std::optional<DosDrives> OpenStartDirectory(HostFs& fs, Console& console) {
  std::string cwd;
  std::string error;
  std::optional<DosDrives> drives;
  if (fs.CurrentDirectory(&cwd) == 0) {
    // Nothing is read before the files that steer the run are known to be
    // root's or the running user's alone (trust_anchor.h).
    AnchorReading reading;
    error = UntrustedAnchor(fs, cwd, &reading);
    if (error.empty())
      drives = DosDrives::Open(fs, cwd, &error, /*start_is_canonical=*/true, &reading);
  }
  if (!drives) {
    // One line however long the paths in it: a stream shows it whole.
    console.WriteWholeLine(HostTextToCp437(
        error.empty() ? "ERROR: the current directory cannot be read" : ShowControls(error)));
  }
  return drives;
}

}  // namespace cord
