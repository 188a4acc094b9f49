// SPDX-License-Identifier: MIT
// A directory new files are being made in, shared by the files begun there
// in one run: listed once for leftovers, synced once when all are done.
//
// Its hidden names are listed once (for the leftovers of earlier runs),
// through the directory's handle that the drives hold, which is also the
// handle of the one sync of the directory, made when the last file begun
// there is committed or dropped.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dos/dos_drives.h"
#include "platform/host_fs.h"

namespace cord {

class ReplacementDirectory {
 public:
  // `handle` is the directory's handle, which the drives hold for the run.
  ReplacementDirectory(HostFs& fs, std::string path, int handle)
      : fs_(fs), path_(std::move(path)), handle_(handle) {}
  ReplacementDirectory(const ReplacementDirectory&) = delete;
  ReplacementDirectory& operator=(const ReplacementDirectory&) = delete;

  // The directory `path` of the drives' run, shared with the files begun there.
  static std::shared_ptr<ReplacementDirectory> Of(DosDrives& drives, const std::string& path,
                                                  int handle);

  // The names beginning with "." and their types: from the listing the drive
  // layer holds, else listed here once. Null when the directory cannot be listed.
  const std::vector<DirEntry>* HiddenNames(DosDrives& drives);

  // A file is begun here.
  void Begin() { ++begun_; }
  // A file begun here was put in place (`committed`) or dropped. The last
  // one makes the renames of those committed lasting.
  void End(bool committed);

 private:
  // Lists the directory through its handle, and gives the drive layer the
  // listing.
  bool ListHere(DosDrives& drives);

  HostFs& fs_;
  std::string path_;
  int handle_;             // the drives' handle of the directory
  int begun_ = 0;          // files begun here, not yet committed or dropped
  bool changed_ = false;   // a file was put in place since the last sync
  bool listed_ = false;    // hidden_ is known
  bool readable_ = false;  // ... and the directory could be listed
  std::vector<DirEntry> hidden_;
};

}  // namespace cord
