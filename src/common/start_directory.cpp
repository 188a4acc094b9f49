/*
 * Opens the drives from the process's working directory; when either step fails, it writes one
 * error line to the console and returns nothing.
 */
#include "common/start_directory.h"

#include <unistd.h>

#include <climits>
#include <string>

namespace cord {

std::optional<DosDrives> OpenStartDirectory(Console& console) {
  char cwd[PATH_MAX];
  std::string error;
  std::optional<DosDrives> drives;
  if (getcwd(cwd, sizeof cwd) != nullptr) drives = DosDrives::Open(cwd, &error);
  if (!drives) {
    console.WriteText(error.empty() ? "ERROR: the current directory cannot be read" : error,
                      Ending::kLineEnd);
  }
  return drives;
}

}  // namespace cord
