#include "updater/updater_main.h"

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "common/console.h"
#include "common/probe.h"
#include "common/start_directory.h"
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

  std::optional<DosDrives> drives = OpenStartDirectory(console);
  if (!drives) return 0;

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
