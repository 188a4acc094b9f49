// SPDX-License-Identifier: MIT
#include "records/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/version.h"

namespace cord {
namespace {

// --list PATH or --list=PATH at argument `*i`: true, with the path (empty
// when none follows) and `*i` moved past it.
bool ListOption(int argc, const char* const* argv, int* i, std::string* path) {
  const std::string_view argument = argv[*i];
  if (argument.starts_with("--list=")) {
    *path = argument.substr(7);
    return true;
  }
  if (argument != "--list") return false;
  if (*i + 1 < argc && argv[*i + 1] != nullptr) *path = argv[++*i];
  return true;
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv, bool updater_options) {
  CommandLine line;
  bool check = false;
  bool list = false;
  bool map_from = false;
  bool options_ended = false;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string_view argument = argv[i];
    if (options_ended || !argument.starts_with("-")) continue;
    if (updater_options && ListOption(argc, argv, &i, &line.list_path)) {
      list = true;
      if (line.list_path.empty() && line.mistake.empty()) line.mistake = "--list (without a path)";
      continue;
    }
    if (argument == "-h" || argument == "--help") return {Invocation::kHelp, false, "", "", ""};
    if (argument == "-V" || argument == "--version") return {Invocation::kVersion, false, "", "", ""};
    if (argument == "--") {
      options_ended = true;
    } else if (updater_options && argument == "--check") {
      check = true;
    } else if (updater_options && argument == "--exit-status") {
      line.exit_status = true;
    } else if (updater_options && argument.starts_with("--map-from=")) {
      map_from = true;
      line.map_from = argument.substr(11);
    } else if (updater_options && argument == "--map-from") {
      map_from = true;
      if (i + 1 < argc && argv[i + 1] != nullptr) line.map_from = argv[++i];
    } else if (line.mistake.empty()) {
      line.mistake = argument;
    }
  }
  if (line.mistake.empty() && map_from && line.map_from.empty()) {
    line.mistake = "--map-from without its FILE";
  } else if (line.mistake.empty() && map_from && (check || list)) {
    line.mistake = check ? "--map-from with --check" : "--map-from with --list";
  }
  if (!line.mistake.empty()) {
    line.invocation = Invocation::kMistake;
  } else if (!line.map_from.empty()) {
    line.invocation = Invocation::kMapFrom;
  } else if (list) {
    line.invocation = Invocation::kList;
  } else if (check) {
    line.invocation = Invocation::kCheck;
  }
  return line;
}

namespace {

// Writes `text` to `fd` in full.
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nobody reads the output: nothing more to do
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::optional<int> AnswerInvocation(const CommandLine& line, std::string_view program,
                                    std::string_view usage) {
  switch (line.invocation) {
    case Invocation::kHelp: WriteAll(STDOUT_FILENO, usage); return 0;
    case Invocation::kVersion:
      WriteAll(STDOUT_FILENO, std::string(program) + " " + CORD_VERSION "\n");
      return 0;
    case Invocation::kMistake:
      // An option misused is named as it is; any other is unknown.
      WriteAll(STDERR_FILENO,
               std::string(program) + ": " +
                   (line.mistake.starts_with("--map-from ") ? "" : "unknown option ") +
                   line.mistake + "\n" + std::string(usage.substr(0, usage.find('\n') + 1)));
      return 2;
    case Invocation::kRun:
    case Invocation::kCheck:
    case Invocation::kList:
    case Invocation::kMapFrom: break;
  }
  return std::nullopt;
}

}  // namespace cord
