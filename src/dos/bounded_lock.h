// SPDX-License-Identifier: MIT
// A file's lock taken without waiting on another program for ever: tries that
// do not block, a few over a bounded time, with termination let through between.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/host_fs.h"

namespace cord {

// How long a lock another program holds is tried for, and the pause between
// two tries.
constexpr std::chrono::milliseconds kLockPatience{2000};
constexpr std::chrono::milliseconds kLockRetry{100};

// Calls `attempt` until it answers true, tried again every kLockRetry until
// `patience` is up: true when an attempt did. A termination signal that
// comes meanwhile ends the program (termination.h).
bool TryWithin(const std::function<bool()>& attempt,
               std::chrono::milliseconds patience = kLockPatience);

// flock(2) LOCK_EX on `fd` without blocking, tried again every kLockRetry
// while another open file holds it, until `patience` is up: 0 once taken,
// -EWOULDBLOCK when it is still held then, any other answer of the host at
// once. A termination signal that comes meanwhile ends the program, whether
// or not the caller holds the signals (termination.h).
int LockWithin(HostFs& fs, int fd, std::chrono::milliseconds patience = kLockPatience);

// The detail line of a file whose lock another program kept: the DOS name,
// its host path and what happened.
std::string LockKeptDetail(std::string_view dos_name, std::string_view host_path);

}  // namespace cord
