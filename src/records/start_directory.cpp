#include "records/start_directory.h"

#include <string>

namespace cord {

std::optional<DosDrives> OpenStartDirectory(HostFs& fs, Console& console) {
  std::string cwd;
  std::string error;
  std::optional<DosDrives> drives;
  if (fs.CurrentDirectory(&cwd) == 0) drives = DosDrives::Open(fs, cwd, &error, /*start_is_canonical=*/true);
  if (!drives) {
    console.WriteText(error.empty() ? "ERROR: the current directory cannot be read" : error,
                      Ending::kLineEnd);
  }
  return drives;
}

}  // namespace cord
