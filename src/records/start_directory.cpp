// SPDX-License-Identifier: MIT
#include "records/start_directory.h"

#include <string>

#include "base/cp437.h"

namespace cord {

std::optional<DosDrives> OpenStartDirectory(HostFs& fs, Console& console) {
  std::string cwd;
  std::string error;
  std::optional<DosDrives> drives;
  if (fs.CurrentDirectory(&cwd) == 0)
    drives = DosDrives::Open(fs, cwd, &error, /*start_is_canonical=*/true);
  if (!drives) {
    // One line however long the paths in it: a stream shows it whole.
    console.WriteWholeLine(
        HostTextToCp437(error.empty() ? "ERROR: the current directory cannot be read" : error));
  }
  return drives;
}

}  // namespace cord
