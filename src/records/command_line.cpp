// SPDX-License-Identifier: MIT
#include "records/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/cp437.h"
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

// The programs' option names without their dashes: a bare argument that is
// one of them is a mistyped option, never a run. The updater's list holds the
// options of this release and of the ones it grows into (--list, --map-from).
constexpr std::string_view kUpdaterNames[] = {"check",   "exit-status", "help",
                                              "version", "list",        "map-from"};
constexpr std::string_view kEditorNames[] = {"help", "version"};

bool IsBareOptionName(std::string_view argument, bool updater_options) {
  auto in = [&](const auto& names) {
    return std::find(std::begin(names), std::end(names), argument) != std::end(names);
  };
  return updater_options ? in(kUpdaterNames) : in(kEditorNames);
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
    if (options_ended) continue;
    if (!argument.starts_with("-")) {
      if (line.mistake.empty() && IsBareOptionName(argument, updater_options))
        line.mistake = argument;
      continue;
    }
    if (updater_options && ListOption(argc, argv, &i, &line.list_path)) {
      list = true;
      if (line.list_path.empty() && line.mistake.empty()) line.mistake = "--list (without a path)";
      continue;
    }
    if (argument == "-h" || argument == "--help") return {Invocation::kHelp, false, "", "", ""};
    if (argument == "-V" || argument == "--version")
      return {Invocation::kVersion, false, "", "", ""};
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
  // A write may take only part of the text, so the loop sends the rest.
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
    case Invocation::kVersion: {
      // The version the screens and the editor's title show, alpha and all.
      std::string text = std::string(program) + " ";
      for (char c : std::string_view(CORD_VERSION_SHOWN))
        text += Cp437ToUtf8(static_cast<uint8_t>(c));
      WriteAll(STDOUT_FILENO, text + "\n");
      return 0;
    }
    case Invocation::kMistake: {
      // A bare option name says which option it would have been; an option
      // misused is named as it is.
      std::string named;
      if (line.mistake.starts_with("--map-from ")) {
        named = line.mistake;
      } else if (line.mistake.starts_with("-")) {
        named = "unknown option " + line.mistake;
      } else {
        named = "unknown argument " + line.mistake + " (the option is --" + line.mistake + ")";
      }
      WriteAll(STDERR_FILENO, std::string(program) + ": " + named + "\n" +
                                  std::string(usage.substr(0, usage.find('\n') + 1)));
      return 2;
    }
    case Invocation::kRun:
    case Invocation::kCheck:
    case Invocation::kList:
    case Invocation::kMapFrom: break;
  }
  return std::nullopt;
}

}  // namespace cord
