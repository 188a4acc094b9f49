// SPDX-License-Identifier: MIT
// User names for messages about whose a file is: the host's password file,
// read through the host file system, and the number where it has no name.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/host_fs.h"

namespace cord {

// The name of user `uid` as /etc/passwd gives it, else "user <uid>".
std::string UserName(HostFs& fs, uid_t uid);

}  // namespace cord
