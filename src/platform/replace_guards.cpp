// SPDX-License-Identifier: MIT
#include "platform/replace_guards.h"

#include <cstdint>

#include "base/failure.h"
#include "platform/host_errors.h"

namespace cord {
namespace {

// What guards `path` from a replacement, as a phrase; empty for nothing.
std::string GuardOf(HostFs& fs, const std::string& path) {
  uint64_t attributes = 0;
  // A failed query counts as unguarded, so hosts that report no attributes block nothing.
  if (fs.FileAttributes(path, &attributes) != 0) return {};
  // Tested first, so a file with both bits set is reported as immutable.
  if ((attributes & HostFs::kImmutable) != 0) return "immutable (chattr +i)";
  if ((attributes & HostFs::kAppendOnly) != 0) return "append-only (chattr +a)";
  return {};
}

}  // namespace

bool CheckNotGuarded(HostFs& fs, std::string_view dos_name, const std::string& path, bool exists) {
  if (exists) {
    if (std::string guard = GuardOf(fs, path); !guard.empty()) {
      Fail(kPathFileAccessError, HostDetail(dos_name, path, 0) + ": " + guard + ", so it cannot be replaced");
    }
  }
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  // For "/a.txt" the slash is at 0 and the cut would be empty, so the root is named outright;
  // "/d/a.txt" gives "/d".
  const std::string guard = GuardOf(fs, slash == 0 ? "/" : path.substr(0, slash));
  if (guard.empty()) return false;
  if (!exists) {
    Fail(kPathFileAccessError,
         HostDetail(dos_name, path, 0) + ": its directory is " + guard + ", so no new file can be put there");
  }
  // Reached only when the file exists and is unguarded itself but its directory is guarded.
  return true;
}

}  // namespace cord
