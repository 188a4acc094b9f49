// SPDX-License-Identifier: MIT
#include "dos/bounded_lock.h"

#include <cerrno>

#include "dos/host_errors.h"
#include "platform/termination.h"

namespace cord {

int LockWithin(HostFs& fs, int fd, std::chrono::milliseconds patience) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + patience;
  for (;;) {
    // The lock is tried before the time is checked, so even a patience of zero gets one try.
    const int answer = fs.Lock(fd, /*wait=*/false);
    if (answer != -EWOULDBLOCK) return answer;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) return answer;
    // The last pause is cut to the time left: with 40 ms to go it asks for 40, not 100, and one
    // more try follows before giving up.
    PauseLettingTerminationThrough(std::min(left, kLockRetry));
  }
}

std::string LockKeptDetail(std::string_view dos_name, std::string_view host_path) {
  return HostDetail(dos_name, host_path, 0) + ": locked by another program, tried for " +
         std::to_string(kLockPatience.count() / 1000) + " s";
}

}  // namespace cord
