// SPDX-License-Identifier: MIT
// What the programs need to know of a terminal type, read from its compiled
// terminfo entry: the terminal's own clear sequence, and cursor addressing.
//
// Read here rather than through a terminal library, so the updater links none
// and its start stays a few system calls. Entry form (term(5)): six 16-bit
// little-endian numbers (magic 0432 octal, or 01036 for 32-bit numbers; the
// lengths of the names, the booleans, the numbers, the string offsets and
// the string table), then the names ending in NUL, one byte per boolean, a
// pad byte to an even offset, the numbers (2 or 4 bytes each), the string
// offsets (16-bit, -1 absent, -2 cancelled) and the string table of
// NUL-ended strings. String 5 is clear_screen, string 10 cursor_address.
// An entry for "xterm" lies in a directory's "x/xterm" (or "78/xterm").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_fs.h"

namespace cord {

// What an entry says.
struct TerminalType {
  std::string clear;               // clear_screen without its padding; empty when none
  bool cursor_addressing = false;  // cursor_address is there
};

// The entry's capabilities, or nothing when `bytes` are no entry.
std::optional<TerminalType> ParseTerminfo(std::string_view bytes);

// The directories searched, in the terminal libraries' order: $TERMINFO,
// ~/.terminfo, each of $TERMINFO_DIRS (an empty one standing for the
// system's), then the system's /etc/terminfo, /lib/terminfo, /usr/share/terminfo.
std::vector<std::string> TerminfoDirectories();

// The first entry for `name` in `directories`, read through `fs`; nothing for
// an empty name, a name holding "/" or starting with ".", or when no entry is
// found or readable.
std::optional<TerminalType> LookUpTerminal(HostFs& fs, std::string_view name,
                                           const std::vector<std::string>& directories);

// The entry of $TERM on the real file system; nothing when TERM is unset.
std::optional<TerminalType> CurrentTerminal();

}  // namespace cord
