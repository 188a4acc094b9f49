// SPDX-License-Identifier: MIT
// User and group names for messages about whose a file is: the host's
// password and group files, read through the host file system, and the number
// where one has no name.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/host_fs.h"

namespace cord {

// The name of user `uid` as /etc/passwd gives it, else "user <uid>".
std::string UserName(HostFs& fs, uid_t uid);
// The name of group `gid` as /etc/group gives it, else "group <gid>".
std::string GroupName(HostFs& fs, gid_t gid);

}  // namespace cord
