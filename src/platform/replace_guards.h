// SPDX-License-Identifier: MIT
// Files the host lets nobody replace, whatever their permission bits say:
// append-only and immutable ones and directories (chattr +a, +i), found before
// anything is written, so that such a refusal leaves every output as it was.
#pragma once

#include <string>
#include <string_view>

#include "platform/host_fs.h"

namespace cord {

// Failure 75 with its detail line when the file at host path `path` (if it
// `exists`) or the directory holding it is append-only or immutable: a rename
// over the file, out of that directory, or a rewrite of the file would be
// refused. Nothing is refused where the host tells no attributes.
void CheckNotGuarded(HostFs& fs, std::string_view dos_name, const std::string& path, bool exists);

}  // namespace cord
