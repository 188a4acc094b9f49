// SPDX-License-Identifier: MIT
#include "kit/dosbox.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "kit/files.h"
#include "kit/scratch_dir.h"

namespace cord::test {
namespace {

// Runs `batch` (lines without their CR LF) in DOSBox with C: a scratch
// directory and D: `drive_path`, and returns the lines the batch file wrote
// to C:\OUT.TXT (`program`, when given, as C:\OPN.COM). The batch file ends by writing END there,
// so a DOSBox that stopped early is told from one that found nothing.
std::vector<std::string> RunBatch(const std::string& dosbox, DosBoxDrive kind,
                                  const std::string& drive_path,
                                  const std::vector<std::string>& batch,
                                  const std::string& program = {}) {
  // HOME takes the config DOSBox writes.
  ScratchDir scratch;
  const std::string c_drive = scratch / "c";
  std::string text;
  for (const std::string& line : batch) text += line + "\r\n";
  text += "ECHO END>>C:\\OUT.TXT\r\nEXIT\r\n";
  WriteFile(c_drive + "/T.BAT", text);
  if (!program.empty()) WriteFile(c_drive + "/OPN.COM", program);
  WriteFile(scratch / "home/.keep", "");
  const std::string mount = kind == DosBoxDrive::kDirectory
                                ? "mount d \"" + drive_path + "\""
                                : "imgmount d \"" + drive_path + "\" -t iso";
  // A minute, and a second more for each 100 lines of a long batch file.
  const std::string seconds = std::to_string(60 + batch.size() / 100);
  ProcessResult run =
      RunProgram("/usr/bin/env", scratch.path(), "",
                 {"HOME=" + scratch.path() + "/home", "SDL_VIDEODRIVER=dummy",
                  "SDL_AUDIODRIVER=dummy", "timeout", seconds, dosbox, "-c",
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

// OPN.COM: opens the name on its command line for reading and ends with the
// DOS error as its errorlevel (0 when it opened, and closed, the file).
std::string OpenerProgram() {
  static const unsigned char kCode[] = {
      0xfc,                    // cld
      0xbe, 0x81, 0x00,        // mov si, 81h: the command tail
      0xac, 0x3c, 0x20,        // lodsb; cmp al, ' '
      0x74, 0xfb,              // je back: skip the blanks before the name
      0x4e, 0x89, 0xf2,        // dec si; mov dx, si: the name
      0xac, 0x3c, 0x0d,        // lodsb; cmp al, 0Dh
      0x75, 0xfb,              // jne back: find the CR that ends the tail
      0xc6, 0x44, 0xff, 0x00,  // mov byte [si-1], 0: the name ends there
      0xb8, 0x00, 0x3d,        // mov ax, 3D00h: open for reading
      0xcd, 0x21,              // int 21h
      0x72, 0x0b,              // jc failed
      0x89, 0xc3,              // mov bx, ax
      0xb4, 0x3e, 0xcd, 0x21,  // close it
      0xb8, 0x00, 0x4c,        // mov ax, 4C00h
      0xcd, 0x21,              // exit 0
      0xb4, 0x4c, 0xcd, 0x21,  // failed: exit with the error in al
  };
  return std::string(reinterpret_cast<const char*>(kCode), sizeof kCode);
}

}  // namespace

std::vector<int> DosBoxOpens(const std::string& dosbox, DosBoxDrive kind,
                             const std::string& drive_path, const std::vector<std::string>& names) {
  // IF ERRORLEVEL n holds for n and above: the highest that holds is the
  // error (no GOTO, whose search for its label grows with the file).
  std::vector<std::string> batch;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string answer = "ECHO " + std::to_string(i) + "=";
    batch.push_back("OPN D:\\" + names[i]);
    batch.push_back("IF NOT ERRORLEVEL 1 " + answer + "0>>C:\\OUT.TXT");
    for (int level = 1; level <= 5; ++level) {
      batch.push_back("IF ERRORLEVEL " + std::to_string(level) + " " + answer +
                      std::to_string(level) + ">>C:\\OUT.TXT");
    }
  }
  std::vector<int> errors(names.size(), -1);
  for (const std::string& line : RunBatch(dosbox, kind, drive_path, batch, OpenerProgram())) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || !IsNumber(line.substr(0, equals)) ||
        !IsNumber(line.substr(equals + 1)))
      continue;
    const std::size_t index = std::stoul(line.substr(0, equals));
    if (index < errors.size())
      errors[index] = std::max(errors[index], std::stoi(line.substr(equals + 1)));
  }
  for (std::size_t i = 0; i < errors.size(); ++i) {
    if (errors[i] < 0) throw std::runtime_error("DOSBox gave no answer for D:\\" + names[i]);
  }
  return errors;
}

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
