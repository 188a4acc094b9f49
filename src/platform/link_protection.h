// SPDX-License-Identifier: MIT
// Whether the kernel guards the links of the board's folders against other
// users, as the drive layer's link rule assumes when a run is root's.
//
// The rule trusts root's links and refuses another user's hard link only by
// its count of names; fs.protected_symlinks and fs.protected_hardlinks (on by
// default on most systems) keep other users from planting links that would
// pass for root's or for the running user's in shared folders.
#pragma once

#include <string>
#include <vector>

#include "platform/host_fs.h"

namespace cord {

// The sysctl settings (as "fs.protected_hardlinks") that are 0 while the
// program runs as root; none for another user, or where they cannot be read.
std::vector<std::string> UnprotectedLinks(HostFs& fs);

}  // namespace cord
