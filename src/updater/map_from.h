// SPDX-License-Identifier: MIT
// `cordvane --map-from FILE`: the drive map made from a DOS emulator's
// configuration, so the updater sees each letter as the board's DOS does.
//
// The configuration, as DOSBox, DOSBox-X and DOSBox Staging write it: lines
// of text (LF or CR LF), sections headed `[name]`, comments starting with `#`
// or `;`. Only the section `[autoexec]` is read, and in it only the lines
// whose command (after an optional `@`) is `mount` or `imgmount` (any case,
// `.com` allowed); every other command there is left alone.
//
//   mount LETTER PATH [-t dir|cdrom|floppy] [-label NAME] [-usecd N]
//                     [-freesize N] [-size S] [-ioctl|-noioctl|-aspi|...]
//   mount -u LETTER                      the letter is no longer mounted
//   imgmount LETTER IMAGE [IMAGE...] -t iso|cdrom [-label NAME] [-fs F] ...
//   imgmount LETTER IMAGE -t floppy|hdd  a disk image: not mapped (noted)
//   imgmount N IMAGE ...                 a BIOS drive number: not mapped
//
// LETTER is a to z, with or without its colon. A word in double quotes may
// hold blanks. PATH and IMAGE may start with `~` (the home directory of the
// user running the program, from HOME); a relative one is taken relative to
// the folder holding the configuration file (DOSBox takes it relative to the
// folder it was started in, which is usually that one). An image without
// `-t` is a CD image when it ends in .iso, .cue or .bin (as DOSBox-X and
// DOSBox Staging take it), else the line is not understood. Of several
// images for one letter the first is mapped, with a line saying so (DOSBox
// changes between them on a key the updater cannot see). A second mount of a
// mounted letter is refused by DOSBox, so the first stays, with a note.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cord {

// A letter the configuration mounts and the host path it names.
struct MountedDrive {
  char letter = 0;  // lower case
  std::string target;
  int line = 0;
};

// What the `[autoexec]` section mounts.
struct AutoexecMounts {
  std::vector<MountedDrive> drives;  // by letter
  std::vector<std::string> notes;    // lines to show, the map made anyway
  // Lines not understood: "line 12: ...". Nothing is made while any is here.
  std::vector<std::string> mistakes;
};

// Reads `config`; `folder` is the absolute folder of the configuration file,
// `home` the home directory for `~` (empty: a path with `~` is a mistake).
AutoexecMounts ReadAutoexecMounts(std::string_view config, const std::string& folder,
                                  const std::string& home);

// Makes the map from the configuration file `config` in `dosdevices` of the
// current directory: reads it, checks every entry to make against what is
// there, and only then makes the missing ones, each as a symbolic link. Each
// entry made, or found as it would be made, is a line on `out`; notes go to
// `out` too, problems to `err`. Answers the status to end with: 0, or 1 when
// the file cannot be read, a line is not understood, nothing is mounted, or
// an entry that is there leads elsewhere (then nothing is made).
int MapFromConfiguration(const std::string& config, std::string* out, std::string* err);

}  // namespace cord
