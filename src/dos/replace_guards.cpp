// SPDX-License-Identifier: MIT
#include "dos/replace_guards.h"

#include <cstdint>

#include "base/failure.h"
#include "dos/host_errors.h"

namespace cord {
namespace {

// What guards `name` of the directory on `dir` from a replacement, as a
// phrase; empty for nothing.
std::string GuardOf(HostFs& fs, int dir, const std::string& name) {
  uint64_t attributes = 0;
  // A query that fails, for a missing name or a file system without attributes, counts as no
  // guard.
  if (fs.FileAttributesAt(dir, name, &attributes) != 0) return {};
  if ((attributes & HostFs::kImmutable) != 0) return "immutable (chattr +i)";
  if ((attributes & HostFs::kAppendOnly) != 0) return "append-only (chattr +a)";
  return {};
}

}  // namespace

bool CheckNotGuarded(HostFs& fs, std::string_view dos_name, const std::string& path, int dir,
                     const std::string& name, bool exists) {
  if (exists) {
    // Rewriting in place would not get past these flags either, so a guarded file throws here and
    // never reaches the true below.
    if (std::string guard = GuardOf(fs, dir, name); !guard.empty()) {
      Fail(kPathFileAccessError,
           HostDetail(dos_name, path, 0) + ": " + guard + ", so it cannot be replaced");
    }
  }
  // The name "." asks the directory itself through its own handle.
  const std::string guard = GuardOf(fs, dir, ".");
  if (guard.empty()) return false;
  if (!exists) {
    Fail(kPathFileAccessError, HostDetail(dos_name, path, 0) + ": its directory is " + guard +
                                   ", so no new file can be put there");
  }
  // ReplacementFile::MakeNewFile takes this as EPERM and turns to CreateElsewhere.
  return true;
}

}  // namespace cord
