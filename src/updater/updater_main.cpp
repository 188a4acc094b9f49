#include "updater/updater_main.h"

#include <unistd.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>

#include "common/console.h"
#include "common/probe.h"
#include "common/stop_report.h"
#include "platform/dos_drives.h"
#include "platform/raw_terminal.h"
#include "platform/stream_view.h"
#include "platform/xterm_keys.h"
#include "updater/update_run.h"

namespace cord {

int UpdaterMain() {
  bool interactive = isatty(0) && isatty(1);
  Console console;
  StreamView view(1, /*clear_terminal=*/isatty(1) != 0);
  console.SetView(&view);

  char cwd[PATH_MAX];
  std::string error;
  std::optional<DosDrives> drives;
  if (getcwd(cwd, sizeof cwd) != nullptr) drives = DosDrives::Open(cwd, &error);
  if (!drives) {
    console.WriteText(error.empty() ? "ERROR: the current directory cannot be read" : error,
                      Ending::kLineEnd);
    return 0;
  }

  // The closing prompt reads one key raw, without echo, at a terminal only.
  std::unique_ptr<RawTerminal> raw;
  std::unique_ptr<StreamKeySource> keys;
  if (interactive) {
    raw = std::make_unique<RawTerminal>(0);
    keys = std::make_unique<StreamKeySource>(0);
  }
  return RunToEnd(console, UpdaterRules(), keys.get(), [&] { UpdateRun(*drives, console); });
}

}  // namespace cord
