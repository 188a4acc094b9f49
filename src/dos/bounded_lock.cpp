// SPDX-License-Identifier: MIT
#include "dos/bounded_lock.h"

#include <cerrno>

#include "dos/host_errors.h"
#include "platform/termination.h"

namespace cord {

bool TryWithin(const std::function<bool()>& attempt, std::chrono::milliseconds patience) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + patience;
  for (;;) {
    if (attempt()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) return false;
    PauseLettingTerminationThrough(std::min(left, kLockRetry));
  }
}

int LockWithin(HostFs& fs, int fd, std::chrono::milliseconds patience) {
  int answer = 0;
  TryWithin([&] { return (answer = fs.Lock(fd, /*wait=*/false)) != -EWOULDBLOCK; }, patience);
  return answer;
}

std::string LockKeptDetail(std::string_view dos_name, std::string_view host_path) {
  return HostDetail(dos_name, host_path, 0) + ": locked by another program, tried for " +
         std::to_string(kLockPatience.count() / 1000) + " s";
}

}  // namespace cord
