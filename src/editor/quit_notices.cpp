// SPDX-License-Identifier: MIT
#include "editor/quit_notices.h"

#include <sys/stat.h>

#include "base/cp437.h"
#include "dos/input_file.h"
#include "dos/probed_file.h"
#include "dos/record_file.h"
#include "dos/replacement_file.h"
#include "platform/user_names.h"

namespace cord {
namespace {

// Builds the lines shown below the main menu when saving is refused or doubtful, each function
// returning finished text and printing nothing. A failed quit goes from its failure number to a
// hint, and for access failures PermissionHint asks the host who owns what stands in the way. The
// other two notices look up directories and the settings file through the same drives, and an
// empty result means there is nothing to say.
constexpr const char* kCorrectDirectory =
    "Correct the directory with C, P or T (or create it), then press Q again.";

// The hint for a file the editor may not write: a directory in its place, or
// whose the file (or its directory, for a new file) is and who runs the editor.
std::string PermissionHint(DosDrives& drives, std::string_view dos_name) {
  ResolvedName host;
  try {
    // Resolving can itself throw, for instance on an unmapped drive letter; catching it here keeps
    // a second failure from replacing the notice being built.
    host = drives.Resolve(dos_name, Access::kWrite);
  } catch (const Failure&) {
    return "Correct what the line above names, then press Q again.";
  }
  HostFs& fs = drives.fs();
  FileInfo info;
  const bool file = fs.Stat(host.path, &info) == 0;
  if (file && S_ISDIR(info.mode)) {
    return "A directory stands where " + host.dos_path + " goes: move it away, then press Q again.";
  }
  std::string what = host.dos_path;
  if (!file) {
    // A new file: its directory is what refuses it.
    if (fs.Stat(host.directory, &info) != 0)
      return "Correct what the line above names, then press Q again.";
    what = "the directory of " + host.dos_path;
  }
  const uid_t me = fs.EffectiveUser();
  // `info` describes the file if it exists, otherwise its directory, because the second Stat
  // overwrote it; `what` was switched along with it, so the owner and the name always match.
  if (info.owner == me) {
    return HostTextToCp437(what) +
           " is read-only: let its owner write it (chmod u+w), then press Q again.";
  }
  const std::string owner = UserName(fs, info.owner);
  const std::string runner = UserName(fs, me);
  return HostTextToCp437(what) + " belongs to " + owner + ", and cordcfg runs as " + runner +
         ": run cordcfg as " + owner + " (or give the files to " + runner +
         "), then press Q again.";
}

}  // namespace

std::vector<std::string> RefusedQuitNotice(DosDrives& drives, std::string_view dos_name,
                                           const Failure& failure) {
  std::string hint;
  // Path and drive failures can be cured by another directory setting; only the access failures
  // need the host's ownership details.
  switch (failure.number()) {
    case kPathNotFound:
    case kDeviceUnavailable:
    case kDiskNotReady:
    case kFileNotFound: hint = kCorrectDirectory; break;
    case kPathFileAccessError:
    case kPermissionDenied: hint = PermissionHint(drives, dos_name); break;
    default: hint = "Correct what the line above names, then press Q again."; break;
  }
  return {std::string(FailureMessage(failure.number())) + ": nothing was saved",
          HostTextToCp437(failure.detail()), hint, kLeaveWithoutSaving};
}

std::vector<std::string> MissingDirectoryWarning(DosDrives& drives, SettingsRecord& settings) {
  std::vector<std::string> lines;
  const struct {
    const char* name;
    Text80& field;
  } directories[] = {{"ProBoard", settings.ProBoardDir}, {"text-files", settings.TextFilesDir}};
  for (const auto& directory : directories) {
    const std::string prefix = DirPrefix(directory.field);
    // HostDirectory answers nothing instead of throwing for a bad name or an unmapped drive, so
    // both fields get checked.
    if (drives.HostDirectory(prefix)) continue;
    lines.push_back(std::string("Warning: ") + directory.name + " directory " +
                    HostTextToCp437(prefix) + " not found; cordvane stops until it exists.");
  }
  if (!lines.empty())
    lines.push_back("Correct it with P or T (or create it), or press Q again to save anyway.");
  return lines;
}

std::string NewBoardLine(std::string_view directory) {
  constexpr std::string_view kBefore = "New board, set up in ";
  constexpr std::string_view kAfter = " (no CORDVANE.CFG here yet)";
  // The fixed texts take 21 and 27 bytes, leaving 32 for the path. A path of 40 bytes loses its
  // first 11 and shows "..." plus its last 29.
  constexpr std::size_t kRoom = 80 - kBefore.size() - kAfter.size();
  std::string shown(directory);
  // One row: a long path keeps its end, the directory's own name.
  if (shown.size() > kRoom) shown = "..." + shown.substr(shown.size() - (kRoom - 3));
  return std::string(kBefore) + shown + std::string(kAfter);
}

std::string QuitSummary(const std::vector<std::string>& notice, bool refused) {
  if (notice.empty()) return {};
  // The refusal's first line is its summary: the failure and that nothing was saved.
  if (refused) return notice.front().substr(0, 80);
  return "Not saved yet: cordvane would not find a directory (below); Q again saves";
}

std::string NewBoardNotice(DosDrives& drives) {
  if (TryOpenAndClose(drives, kSettingsName) != kFileNotFound) return {};
  return NewBoardLine(HostTextToCp437(drives.HostDirectory("").value_or(".")));
}

}  // namespace cord
