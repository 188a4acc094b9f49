// SPDX-License-Identifier: MIT
#include "records/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/version.h"

namespace cord {

Invocation ReadInvocation(int argc, const char* const* argv, bool takes_check) {
  bool check = false;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-h" || argument == "--help") return Invocation::kHelp;
    if (argument == "-V" || argument == "--version") return Invocation::kVersion;
    if (argument == "--check" && takes_check) check = true;
  }
  return check ? Invocation::kCheck : Invocation::kRun;
}

namespace {

// Writes `text` to standard output in full.
void WriteToStandardOutput(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nobody reads the output: nothing more to do
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

bool AnswerInvocation(Invocation invocation, std::string_view program, std::string_view usage) {
  if (invocation == Invocation::kHelp) {
    WriteToStandardOutput(usage);
    return true;
  }
  if (invocation == Invocation::kVersion) {
    WriteToStandardOutput(std::string(program) + " " + CORD_VERSION "\n");
    return true;
  }
  return false;
}

}  // namespace cord
