// SPDX-License-Identifier: MIT
// What a failure on a DOS name was, in the sysop's terms, and whether a name
// can be written before anything is. Both ask the host again, off the hot
// path: they run only when a failure is to be reported or a save is checked.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/failure.h"
#include "dos/dos_drives.h"
#include "dos/host_errors.h"

namespace cord {

// The detail line of failure `failure`, met while `dos_name` was used for
// `access`, found by looking at the name once more: "G: has no entry in
// dosdevices", "D: (/media/cdrom0): No such file or directory" for a drive
// root that is missing, "C:\CV (/srv/bbs/CV): No such file or directory" for
// the first directory on the way that is missing, otherwise the absolute DOS
// name, its host path and the host's text for what stands in the way ("Is a
// directory", "Permission denied"). Never throws.
std::string DescribeFailure(DosDrives& drives, std::string_view dos_name, int failure,
                            Access access);

// The detail of the first folder on the way to `dos_name` that is there but
// that the user may not pass ("C:\PB (/srv/bbs/PB): Permission denied: ...
// belongs to root, ...: chmod o+x /srv/bbs/PB"), nothing when there is none:
// what "does not exist" must never be said of. Never throws.
std::optional<std::string> ClosedOnTheWay(DosDrives& drives, std::string_view dos_name);

// Throws the failure, with its detail, that writing `dos_name` anew would
// meet before a byte is written: Resolve's failures for writing (76 for a
// directory that does not exist), 75 for a directory standing where the
// file goes, and what the host's permissions answer for the file, or for its
// directory where the file does not exist yet (75 refused, 70 read-only). An
// existing file that may be written passes even where its directory takes no
// new entry: it is then rewritten in place.
void CheckWritable(DosDrives& drives, std::string_view dos_name);

// Runs `body` and gives a failure that leaves it without a detail the
// detail of `dos_name` (DescribeFailure); a failure with a detail of its own
// passes unchanged.
template <typename Body>
decltype(auto) NamingFailures(DosDrives& drives, std::string_view dos_name, Access access,
                              Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const Failure& failure) {
    if (!failure.detail().empty()) throw;
    throw Failure(failure.number(), failure.where(),
                  DescribeFailure(drives, dos_name, failure.number(), access));
  }
}

}  // namespace cord
