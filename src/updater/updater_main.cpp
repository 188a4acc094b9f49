// SPDX-License-Identifier: MIT
#include "updater/updater_main.h"

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/console.h"
#include "records/command_line.h"
#include "records/probe.h"
#include "records/start_directory.h"
#include "records/stop_report.h"
#include "dos/dos_drives.h"
#include "platform/posix_fs.h"
#include "platform/raw_terminal.h"
#include "platform/stream_view.h"
#include "platform/termination.h"
#include "platform/terminfo.h"
#include "platform/xterm_keys.h"
#include "updater/update_run.h"

namespace cord {

namespace {

// The terminal's keys for the closing prompt, switched to raw input only when
// the prompt first asks for them.
class PromptKeys : public KeySource {
 public:
  explicit PromptKeys(int fd) : fd_(fd), keys_(fd) {}
  KeyPress Next() override {
    Raw();
    return keys_.Next();
  }
  std::optional<KeyPress> Poll() override {
    Raw();
    return keys_.Poll();
  }
  void Discard() override {
    Raw();
    keys_.Discard();
  }

 private:
  void Raw() {
    if (!raw_) raw_ = std::make_unique<RawTerminal>(fd_);
  }
  int fd_;
  StreamKeySource keys_;
  std::unique_ptr<RawTerminal> raw_;
};

}  // namespace

// What --help prints: the usage, the options, where the manual is.
constexpr std::string_view kUsage =
    "Usage: cordvane [--check]\n"
    "Updates a ProBoard board's file groups and caller screens from the discs in\n"
    "its CD drives, working from CORDVANE.CFG and DRIVES.CFG in the current directory.\n"
    "\n"
    "  --check        do the whole run but write and create nothing, then report\n"
    "                 each enabled drive, each group it would rename and any failure\n"
    "  -h, --help     show this text and end\n"
    "  -V, --version  show the version and end\n"
    "\n"
    "Any other argument is ignored. See cordvane(1) for the setting up.\n";

int UpdaterMain(int argc, const char* const* argv) {
  const Invocation invocation = ReadInvocation(argc, argv, /*takes_check=*/true);
  if (AnswerInvocation(invocation, "cordvane", kUsage)) return 0;

  // Told to end at any moment, a run leaves the old files and no new one,
  // and the closing prompt gives the terminal back.
  EndOnTermination();
  bool interactive = isatty(0) && isatty(1);
  Console console;
  // A terminal is cleared with its own sequence, and not at all without one.
  std::string clear;
  if (isatty(1)) {
    if (std::optional<TerminalType> terminal = CurrentTerminal()) clear = terminal->clear;
  }
  StreamView view(1, clear, /*charset=*/"");
  console.SetView(&view);

  // The closing prompt reads one key raw, without echo, at a terminal only;
  // until then Ctrl-C still ends a run.
  std::unique_ptr<PromptKeys> keys;
  if (interactive) keys = std::make_unique<PromptKeys>(0);
  return RunUpdater(RealFs(), console, keys.get(), invocation == Invocation::kCheck);
}

int RunUpdater(HostFs& fs, Console& console, KeySource* prompt_keys, bool check) {
  std::optional<DosDrives> drives = OpenStartDirectory(fs, console);
  if (!drives) return 0;
  if (!check) {
    return RunToEnd(console, UpdaterRules(), prompt_keys, [&] { UpdateRun(*drives, console); });
  }
  return RunToEnd(console, UpdaterRules(), prompt_keys, [&] {
    // What was found is reported also when the run ends early, before the
    // report of what ended it.
    RunFindings findings;
    try {
      UpdateRun(*drives, console, &findings);
    } catch (...) {
      WriteFindings(console, findings);
      throw;
    }
    WriteFindings(console, findings);
  });
}

}  // namespace cord
