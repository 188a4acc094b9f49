// SPDX-License-Identifier: MIT
#include "editor/editor_main.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/console.h"
#include "base/program_end_report.h"
#include "dos/dos_drives.h"
#include "editor/config_editor.h"
#include "platform/posix_fs.h"
#include "platform/raw_terminal.h"
#include "platform/stream_view.h"
#include "platform/terminal_view.h"
#include "platform/termination.h"
#include "platform/terminfo.h"
#include "platform/xterm_keys.h"
#include "records/command_line.h"
#include "records/probe.h"
#include "records/start_directory.h"

namespace cord {

namespace {

// Runs the editor over a console shown by `view` and keys from `keys`;
// `prompt_keys` is null when there is no interactive console for the prompt.
int RunEditor(Console& console, KeySource& keys, KeySource* prompt_keys) {
  std::optional<DosDrives> drives = OpenStartDirectory(RealFs(), console);
  if (!drives) return 0;
  return RunToEnd(console, EditorRules(), prompt_keys, [&] {
    ConfigEditor editor(*drives, console, keys);
    editor.Run();
  });
}

// What --help prints: the usage, the options, where the manual is.
constexpr std::string_view kUsage =
    "Usage: cordcfg\n"
    "Edits the settings of the CORDVANE disc status updater: the three directories,\n"
    "the CD drive letters and the catalogue of 40 discs. It works on CORDVANE.CFG\n"
    "and DRIVES.CFG in the current directory and DISCS.DAT in the program directory,\n"
    "and writes all three when you quit with Q.\n"
    "\n"
    "  -h, --help     show this text and end\n"
    "  -V, --version  show the version and end\n"
    "\n"
    "An unknown option (one starting with -), or an option's name without its\n"
    "dashes (help), changes nothing and ends with status 2.\n"
    "Any other argument is ignored. See cordcfg(1) for the keys and the files.\n";

// True when the terminal type can show the full screen: TERM names one, and
// its entry, where one is found, can address the cursor. The dumb terminal
// and the like get the plain stream, which they show as it is written.
bool FullScreenTerminal() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return false;
  std::optional<TerminalType> type = LookUpTerminal(RealFs(), term, TerminfoDirectories());
  return !type || type->cursor_addressing;
}

}  // namespace

int EditorMain(int argc, const char* const* argv) {
  const CommandLine line = ReadCommandLine(argc, argv, /*updater_options=*/false);
  if (std::optional<int> status = AnswerInvocation(line, "cordcfg", kUsage)) return *status;

  Console console;
  if (isatty(0) && isatty(1) && FullScreenTerminal()) {
    std::unique_ptr<TerminalView> view;
    try {
      view = std::make_unique<TerminalView>();
    } catch (const std::exception&) {
      // An unknown terminal type: fall back to the plain stream below.
      view.reset();
    }
    if (view) {
      console.SetView(view.get());
      int status = RunEditor(console, *view, view.get());
      view->Close(console);
      return status;
    }
  }
  // Keys typed at a terminal whose output goes elsewhere still come one by one;
  // a termination gives the terminal back.
  EndOnTermination();
  RawTerminal raw(0);
  StreamView view(1, /*clear_sequence=*/{}, /*charset=*/"");
  console.SetView(&view);
  StreamKeySource keys(0, [&view] { view.Flush(); });
  return RunEditor(console, keys, nullptr);
}

}  // namespace cord
