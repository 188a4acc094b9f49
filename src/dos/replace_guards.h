// SPDX-License-Identifier: MIT
// Files the host lets nobody replace, whatever their permission bits say:
// append-only and immutable files and directories (chattr +a, +i), found before
// anything is written, so that such a refusal leaves every output as it was.
#pragma once

#include <string>
#include <string_view>

#include "platform/host_fs.h"

namespace cord {

// Failure 75 with its detail line when the file `name` in the directory open
// on handle `dir` (host path `path`, for the sysop) is append-only or
// immutable (if it `exists`), or when it does not exist and its directory is
// (no new name could be put there). Returns true when the
// file exists and its directory is so guarded: no rename into it would be
// let through, but the file itself may be rewritten in place. Nothing is
// refused where the host tells no attributes.
bool CheckNotGuarded(HostFs& fs, std::string_view dos_name, const std::string& path, int dir,
                     const std::string& name, bool exists);

}  // namespace cord
