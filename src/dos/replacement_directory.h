// SPDX-License-Identifier: MIT
// A directory new files are being made in, shared by the files begun there
// in one run: listed once for leftovers, synced once when all are done.
//
// Its hidden names are listed once (for the leftovers of earlier runs),
// through the directory's handle that the drives hold, which is also the
// handle of the one sync of the directory, made when the last file begun
// there is committed or dropped.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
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

// The directories that the new files of one run, or of one save, share:
// each listed once for leftovers and synced once, when the last file begun
// there is in place. Whatever makes those files owns one for as long as it
// makes them (the update run, the editor's save); the one alive last is
// the one new files join, and without one each file has its directory to
// itself.
class ReplacementDirectories {
 public:
  ReplacementDirectories() : previous_(std::exchange(current_, this)) {}
  ~ReplacementDirectories() { current_ = previous_; }
  ReplacementDirectories(const ReplacementDirectories&) = delete;
  ReplacementDirectories& operator=(const ReplacementDirectories&) = delete;

  // The directory `path` (its handle `handle`, which the drives hold) as the
  // files begun there share it.
  static std::shared_ptr<ReplacementDirectory> Of(DosDrives& drives, const std::string& path,
                                                  int handle);

 private:
  static inline ReplacementDirectories* current_ = nullptr;
  ReplacementDirectories* previous_;
  std::map<std::string, std::weak_ptr<ReplacementDirectory>, std::less<>> held_;
};

}  // namespace cord
