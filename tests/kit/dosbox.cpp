// SPDX-License-Identifier: MIT
#include "kit/dosbox.h"

#include <sstream>
#include <stdexcept>

#include "kit/files.h"
#include "kit/scratch_dir.h"

namespace cord::test {
namespace {

// Runs `batch` (lines without their CR LF) in DOSBox with C: a scratch
// directory and D: `drive_path`, and returns the lines the batch file wrote
// to C:\OUT.TXT. The batch file ends by writing END there, so a DOSBox that
// stopped early is told from one that found nothing.
std::vector<std::string> RunBatch(const std::string& dosbox, DosBoxDrive kind,
                                  const std::string& drive_path,
                                  const std::vector<std::string>& batch) {
  // HOME takes the config DOSBox writes.
  ScratchDir scratch;
  const std::string c_drive = scratch / "c";
  std::string text;
  for (const std::string& line : batch) text += line + "\r\n";
  text += "ECHO END>>C:\\OUT.TXT\r\nEXIT\r\n";
  WriteFile(c_drive + "/T.BAT", text);
  WriteFile(scratch / "home/.keep", "");
  const std::string mount = kind == DosBoxDrive::kDirectory
                                ? "mount d \"" + drive_path + "\""
                                : "imgmount d \"" + drive_path + "\" -t iso";
  ProcessResult run =
      RunProgram("/usr/bin/env", scratch.path(), "",
                 {"HOME=" + scratch.path() + "/home", "SDL_VIDEODRIVER=dummy",
                  "SDL_AUDIODRIVER=dummy", "timeout", "60", dosbox, "-c",
                  "mount c \"" + c_drive + "\"", "-c", mount, "-c", "c:", "-c", "T.BAT"});
  if (!FileExists(c_drive + "/OUT.TXT")) {
    throw std::runtime_error("DOSBox left no answers (exit " + std::to_string(run.exit_status) +
                             "): " + run.output + run.errors);
  }
  std::istringstream stream(ReadFile(c_drive + "/OUT.TXT"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  if (lines.empty() || lines.back() != "END") {
    throw std::runtime_error("DOSBox stopped before the end of its batch file");
  }
  lines.pop_back();
  return lines;
}

bool IsNumber(const std::string& line) {
  return !line.empty() && line.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::vector<bool> DosBoxFinds(const std::string& dosbox, DosBoxDrive kind,
                              const std::string& drive_path,
                              const std::vector<std::string>& names) {
  std::vector<std::string> batch;
  for (std::size_t i = 0; i < names.size(); ++i) {
    batch.push_back("IF EXIST D:\\" + names[i] + " ECHO " + std::to_string(i) + ">>C:\\OUT.TXT");
  }
  std::vector<bool> found(names.size(), false);
  for (const std::string& line : RunBatch(dosbox, kind, drive_path, batch)) {
    if (!IsNumber(line)) continue;
    std::size_t index = std::stoul(line);
    if (index < found.size()) found[index] = true;
  }
  return found;
}

std::vector<std::vector<std::string>> DosBoxLists(const std::string& dosbox, DosBoxDrive kind,
                                                  const std::string& drive_path,
                                                  const std::vector<std::string>& folders) {
  // Each listing follows a line ":" and its number; DOS names hold no colon.
  std::vector<std::string> batch;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    batch.push_back("ECHO :" + std::to_string(i) + ">>C:\\OUT.TXT");
    batch.push_back("DIR /B D:\\" + folders[i] + ">>C:\\OUT.TXT");
  }
  std::vector<std::vector<std::string>> lists(folders.size());
  std::vector<std::string>* current = nullptr;
  for (const std::string& line : RunBatch(dosbox, kind, drive_path, batch)) {
    if (line.size() > 1 && line[0] == ':' && IsNumber(line.substr(1))) {
      std::size_t index = std::stoul(line.substr(1));
      current = index < lists.size() ? &lists[index] : nullptr;
    } else if (current != nullptr && !line.empty() && line != "File Not Found") {
      current->push_back(line);
    }
  }
  return lists;
}

}  // namespace cord::test
