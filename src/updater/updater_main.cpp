// SPDX-License-Identifier: MIT
#include "updater/updater_main.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/console.h"
#include "base/program_end_report.h"
#include "base/report_text.h"
#include "dos/dos_drives.h"
#include "platform/posix_fs.h"
#include "platform/raw_terminal.h"
#include "platform/stream_view.h"
#include "platform/termination.h"
#include "platform/terminfo.h"
#include "platform/xterm_keys.h"
#include "records/command_line.h"
#include "records/probe.h"
#include "records/start_directory.h"
#include "updater/catalogue_lint.h"
#include "updater/disc_explanation.h"
#include "updater/folder_listing.h"
#include "updater/map_from.h"
#include "updater/permission_lint.h"
#include "updater/publish_lint.h"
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
    "Usage: cordvane [--check] [--exit-status] [--list DOS-PATH]\n"
    "       cordvane --map-from FILE\n"
    "Updates a ProBoard board's file groups and caller screens from the discs in\n"
    "its CD drives, working from CORDVANE.CFG and DRIVES.CFG in the current\n"
    "directory.\n"
    "\n"
    "  --check        do the whole run but write and create nothing, then report\n"
    "                 each enabled drive, each group it would rename, each mistake\n"
    "                 that a run would publish or the catalogue holds, why a disc\n"
    "                 is not recognised, and any failure; ends with status 1\n"
    "                 when it found a mistake or a run would print a failure or\n"
    "                 stop, else 0\n"
    "  --exit-status  end with status 1 when the run printed a failure line, a\n"
    "                 stop report or a broken drive's line (for systemd, cron and\n"
    "                 scripts); without it every run ends with 0, as the DOS\n"
    "                 program did\n"
    "  --list PATH    list the names DOS shows in a folder of a drive (D:,\n"
    "                 D:\\GAMES), each with the host's own name where it differs,\n"
    "                 to choose a disc's unique file by; writes nothing; ends with\n"
    "                 status 1 when the drive is empty or the folder not there\n"
    "  --map-from FILE\n"
    "                 make the dosdevices drive map in the current directory from\n"
    "                 the mount and imgmount lines of the [autoexec] section of an\n"
    "                 emulator's configuration FILE, then end; an entry there\n"
    "                 already that leads elsewhere is left as it is (status 1)\n"
    "  -h, --help     show this text and end\n"
    "  -V, --version  show the version and end\n"
    "\n"
    "An unknown option (one starting with -), or an option's name without its\n"
    "dashes (check), changes nothing and ends with status 2.\n"
    "Any other argument is ignored. See cordvane(1) for the setting up.\n";

int UpdaterMain(int argc, const char* const* argv) {
  const CommandLine line = ReadCommandLine(argc, argv, /*updater_options=*/true);
  if (std::optional<int> status = AnswerInvocation(line, "cordvane", kUsage)) return *status;
  if (line.invocation == Invocation::kMapFrom) {
    std::string out;
    std::string err;
    const int status = MapFromConfiguration(line.map_from, &out, &err);
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    std::fputs(err.c_str(), stderr);
    return status;
  }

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
  if (line.invocation == Invocation::kList)
    return RunFolderListing(RealFs(), console, line.list_path);

  // The closing prompt reads one key raw, without echo, at a terminal only;
  // until then Ctrl-C still ends a run.
  std::unique_ptr<PromptKeys> keys;
  if (interactive) keys = std::make_unique<PromptKeys>(0);
  return RunUpdater(
      RealFs(), console, keys.get(),
      {line.invocation == Invocation::kCheck, line.exit_status, /*ends_process=*/true});
}

int RunUpdater(HostFs& fs, Console& console, KeySource* prompt_keys, UpdaterOptions options) {
  // The status the run ends with when it reported a failure; 0 as the DOS
  // program always ended, unless asked.
  const int failure_status = options.check || options.exit_status ? 1 : 0;
  std::optional<DosDrives> drives = OpenStartDirectory(fs, console);
  if (!drives) return failure_status;
  bool completed = false;
  bool failed = false;
  if (options.ends_process) drives->LeaveHandlesToExit();
  if (!options.check) {
    // A broken drive's line counts as a failure line for the status.
    int broken_drives = 0;
    RunToEnd(
        console, UpdaterRules(), prompt_keys,
        [&] { completed = UpdateRun(*drives, console, nullptr, &broken_drives); }, &failed);
    return failed || !completed || broken_drives > 0 ? failure_status : 0;
  }
  int mistakes = 0;
  RunToEnd(
      console, UpdaterRules(), prompt_keys,
      [&] {
        // What was found, and the mistakes a run would publish, are reported
        // also when the run ends early, before the report of what ended it.
        RunFindings findings;
        auto report = [&] {
          for (const std::string& folder : drives->facts().cut_folders()) {
            findings.notes.push_back(
                "Note: " + ShowControls(folder) + " holds more than " +
                std::to_string(HostFs::kMostListed) + " names: only the first " +
                std::to_string(HostFs::kMostListed) +
                " the host lists are looked at, as many as a FAT folder holds");
          }
          mistakes = WritePermissionLints(*drives, console) + WritePublishLints(*drives, console);
          mistakes += WriteCatalogueLints(*drives, findings, console);
          WriteDiscExplanations(*drives, findings, console);
          WriteFindings(console, findings);
        };
        try {
          completed = UpdateRun(*drives, console, &findings);
        } catch (...) {
          report();
          throw;
        }
        report();
      },
      &failed);
  return failed || !completed || mistakes > 0 ? failure_status : 0;
}

}  // namespace cord
