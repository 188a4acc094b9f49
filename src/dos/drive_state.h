// SPDX-License-Identifier: MIT
// What an enabled drive is for the sysop: a folder, a CD image or device that
// was read, an empty drive, or a broken one, with what is wrong and the fix.
//
// Empty: a device with no medium, an automount point with nothing mounted, a
// device whose disc holds no ISO 9660 volume. Broken (set up wrongly, which
// the sysop must hear of): a map entry whose target does not exist, a folder,
// image or device the running user may not read, a regular file that holds no
// ISO 9660 image, an entry that is none of folder, image file or block device
// (a FIFO, socket, character device). An existing folder is a folder, whatever
// it holds: which disc is in it is for the probe to find.
#pragma once

#include <string>

#include "platform/host_fs.h"

namespace cord {

struct DriveState {
  enum Kind {
    kUnmapped,   // the letter has no entry in dosdevices (the probe's 68)
    kDirectory,  // a folder the user may read
    kImage,      // a CD image file, its disc read
    kDevice,     // a disc device, its disc read
    kEmpty,      // no disc to read: `what` says why
    kBroken,     // read as an empty drive, but told: `what` and `fix`
  };
  Kind kind = kUnmapped;
  // kEmpty and kBroken: what is wrong ("no disc", "dosdevices/d: leads to
  // /media/cdrom0, which does not exist").
  std::string what;
  // kBroken: what to do about it ("mount the drive there, or correct dosdevices/d:").
  std::string fix;

  bool broken() const { return kind == kBroken; }
  // What --check shows of the drive after its root: "directory", "CD image",
  // "CD device", "no disc", "broken".
  std::string Shown() const;
};

// The line a broken drive `drive` (1 for A) gets, in the run's output and in
// --check: "Drive D: is broken, read as empty: <what>; <fix>".
std::string BrokenDriveLine(int drive, const DriveState& state);

// What the host says of host path `root`, the root of drive `drive` in the
// drive map, where the walk found neither a folder it listed nor a disc it
// read: asked anew, links followed (the map's entries are trusted).
// `image_note` is why the walk could not read a disc there, "" when it read
// none ("no disc", "not a CD image", "disc cannot be read: ...").
// `seen_folder`: the run's lookup has just found it a folder, so that only
// whether it may be listed is asked (the rest where it may not).
DriveState JudgeDriveRoot(HostFs& fs, int drive, const std::string& root,
                          const std::string& image_note, bool seen_folder = false);

}  // namespace cord
