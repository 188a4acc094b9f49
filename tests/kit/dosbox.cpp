// SPDX-License-Identifier: MIT
#include "kit/dosbox.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "kit/files.h"
#include "kit/process.h"
#include "kit/scratch_dir.h"

namespace cord::test {

std::string FindDosBox() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = (dir.empty() ? "." : dir) + "/dosbox";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::vector<bool> DosBoxFinds(const std::string& dosbox, DosBoxDrive kind,
                              const std::string& drive_path, const std::vector<std::string>& names) {
  // C: holds the batch file and its answers; HOME takes the config DOSBox
  // writes. Each found name appends its number; the last line says the batch
  // file ran to its end.
  ScratchDir scratch;
  const std::string c_drive = scratch / "c";
  std::string batch;
  for (std::size_t i = 0; i < names.size(); ++i) {
    batch += "IF EXIST D:\\" + names[i] + " ECHO " + std::to_string(i) + ">>C:\\OUT.TXT\r\n";
  }
  batch += "ECHO END>>C:\\OUT.TXT\r\nEXIT\r\n";
  WriteFile(c_drive + "/T.BAT", batch);
  WriteFile(scratch / "home/.keep", "");
  const std::string mount = kind == DosBoxDrive::kDirectory
                                ? "mount d \"" + drive_path + "\""
                                : "imgmount d \"" + drive_path + "\" -t iso";
  ProcessResult run = RunProgram(
      "/usr/bin/env", scratch.path(), "",
      {"HOME=" + scratch.path() + "/home", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
       "timeout", "60", dosbox, "-c", "mount c \"" + c_drive + "\"", "-c", mount, "-c", "c:",
       "-c", "T.BAT"});
  if (!FileExists(c_drive + "/OUT.TXT")) {
    throw std::runtime_error("DOSBox left no answers (exit " + std::to_string(run.exit_status) +
                             "): " + run.output + run.errors);
  }
  std::istringstream lines(ReadFile(c_drive + "/OUT.TXT"));
  std::vector<bool> found(names.size(), false);
  bool ended = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "END") {
      ended = true;
    } else if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
      std::size_t index = std::stoul(line);
      if (index < found.size()) found[index] = true;
    }
  }
  if (!ended) throw std::runtime_error("DOSBox stopped before the end of its batch file");
  return found;
}

}  // namespace cord::test
