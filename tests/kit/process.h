// SPDX-License-Identifier: MIT
// The built programs run as processes, as a sysop's scheduler starts them:
// in a chosen directory, with standard input and output that are no terminal.
#pragma once

#include <string>
#include <vector>

namespace cord::test {

// What a finished program left behind.
struct ProcessResult {
  int exit_status = -1;  // -1 when it did not exit normally
  std::string output;    // standard output
  std::string errors;    // standard error
};

// Runs `binary` with `args` (none by default) in `directory`, feeding
// `input` on standard input (a file, so neither standard input nor output
// is a terminal).
ProcessResult RunProgram(const std::string& binary, const std::string& directory,
                         const std::string& input = "", const std::vector<std::string>& args = {});

// The program `name` on PATH, or empty when there is none.
std::string FindProgram(const std::string& name);

// True when the tests run as root (mounting a tmpfs is then possible).
bool RunningAsRoot();

}  // namespace cord::test
