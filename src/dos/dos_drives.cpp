// SPDX-License-Identifier: MIT
// The drives of one run: the map, the listings and the links it keeps.
#include "dos/dos_drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/drive_letter.h"
#include "base/failure.h"
#include "base/text_rules.h"
#include "dos/disc_drive.h"
#include "dos/dos_short_names.h"
#include "dos/dos_walk.h"
#include "dos/host_errors.h"
#include "dos/host_paths.h"
#include "dos/open_regular.h"

namespace cord {
using namespace host_paths;
namespace {

// What a file of a kind other than regular or directory is, for the sysop.
std::string KindName(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISLNK(mode)) return "a link";
  return "a special file";
}

// True when the permission bits of `info` let the effective user read it;
// root reads every file (and its group is never asked). Where they say no,
// the host is asked (its supplementary groups and access lists may still say yes).
bool MayRead(HostFs& fs, const FileInfo& info) {
  const uid_t user = fs.EffectiveUser();
  if (user == 0) return true;
  if (info.owner == user) return (info.mode & S_IRUSR) != 0;
  if (info.group == fs.EffectiveGroup()) return (info.mode & S_IRGRP) != 0;
  return (info.mode & S_IROTH) != 0;
}

// The failure a read meets where the walk refused a link: 76 for a folder
// on the way, 53 for the file itself.
int RefusedForReading(const WalkAnswer& found, const DosPath& name) {
  // Read, a link not followed is a name not there: the file, or a folder on the way.
  const bool on_the_way = static_cast<std::size_t>(found.refused) + 1 < name.count;
  return on_the_way ? kPathNotFound : kFileNotFound;
}

// The failure a judged open's answer is for OpenFile and Probe: 0 when
// opened; 75 for a directory; 75, or 53 with `probe`, for a FIFO, socket or
// device; 75 for a file swapped meanwhile; 70 for another program's lease;
// `refusal` then says what it is.
int JudgedFailure(const JudgedFile& opened, const DosPath& name, const std::string& path,
                  bool probe, std::string* refusal) {
  const std::string here = name.Prefix(name.count) + " (" + path + ")";
  switch (opened.verdict) {
    case Judged::kOpened: return 0;
    case Judged::kMissing: return kFileNotFound;
    case Judged::kDirectory: return kPathFileAccessError;  // as DOS refuses a directory
    case Judged::kSpecial:
      // A FIFO, socket or device is never opened: nothing on it is a DOS file.
      *refusal = here + " is " + KindName(opened.info.mode) + ", no regular file: not opened";
      return probe ? kFileNotFound : kPathFileAccessError;
    case Judged::kNotTheFileSeen:
      *refusal = here + " changed while it was opened: not opened";
      return kPathFileAccessError;
    case Judged::kBusy:
      *refusal = LeaseKeptDetail(name.Prefix(name.count), path);
      return kPermissionDenied;
    case Judged::kFailed: break;
  }
  return FailureForError(opened.error, Access::kRead);
}

// One walk of `name` over the drives' parts for `purpose`: 0 or the failure
// number; a link not followed is 0 with `found->refused` set.
int Walk(const WalkPlaces& places, const DosPath& name, Access access, WalkFor purpose,
         WalkAnswer* found) {
  return DriveWalk(places, name, access, purpose, found).Run();
}

}  // namespace

DosDrives::DosDrives(HostFs& fs, DriveMap map)
    : fs_(&fs), map_(std::move(map)), listings_(fs), links_(fs) {
  // A lookup's host path grows in this memory, not anew for every probe.
  path_.reserve(4096);
}

std::optional<DosDrives> DosDrives::Open(HostFs& fs, const std::string& start_directory,
                                         std::string* error, bool start_is_canonical,
                                         AnchorReading* reading) {
  std::optional<DriveMap> map =
      DriveMap::Read(fs, start_directory, error, start_is_canonical, reading);
  if (!map) return std::nullopt;
  DosDrives drives(fs, std::move(*map));
  drives.listings_.Forget(drives.map_.start_chain());
  if (reading != nullptr && reading->start_fd >= 0 && start_is_canonical) {
    // The start directory as the trust check opened and listed it.
    drives.listings_.handles().Keep(start_directory, std::exchange(reading->start_fd, -1));
    drives.listings_.KeepListing(start_directory, std::move(reading->start_names));
    // Which directory it is and who may change it, as the check saw it: the
    // directories above it let nobody else put another in its place.
    if (reading->start_known) drives.listings_.KeepJudged(start_directory, reading->start_info);
  }
  return drives;
}

HeldDirectory::HeldDirectory(DosDrives& drives, std::string_view path)
    : drives_(&drives), cache_(&drives.listings_), path_(path) {}

void HeldDirectory::OpenedForWriting(std::string_view name) {
  cache_->NoteWritable(Join(path_, name));
}

void HeldDirectory::Changed() {
  cache_->Forget(drives_->map_.start_chain());
  drives_->links_.Forget();
}

std::optional<std::string> DriveFacts::Root(int drive) const {
  const DriveMap& map = drives_->map_;
  if (drive < 1 || drive > kDriveCount || map.root(drive).path.empty()) return std::nullopt;
  return map.root(drive).path;
}

std::string DriveFacts::DriveKind(int drive) const { return drives_->map_.Kind(drive); }

const IsoTree* DriveFacts::DiscTree(int drive) const {
  if (drive < 1 || drive > kDriveCount) return nullptr;
  return drives_->map_.root(drive).image.get();
}

const std::vector<std::string>& DriveFacts::cut_folders() const {
  return drives_->listings_.cut_folders();
}

ResolvedName DosDrives::Resolve(std::string_view dos_name, Access access) {
  const DosPath name = map_.Parse(dos_name);
  if (name.failure != 0) Fail(name.failure);
  WalkAnswer found;
  const int result =
      Walk({fs_, &map_, &listings_, &links_, &path_}, name, access, WalkFor::kResolve, &found);
  if (result == 0 && found.refused >= 0) {
    if (access == Access::kWrite) Fail(kPathFileAccessError, found.refusal);
    // Read, a refused file is a name not there; a refused folder on the way
    // fails, its refusal the detail.
    if (int failure = RefusedForReading(found, name); failure == kPathNotFound) {
      Fail(failure, found.refusal);
    }
  } else if (result != 0) {
    Fail(result);
  }
  if (found.on_image && access == Access::kWrite) {
    Fail(kPermissionDenied, name.Prefix(name.count) + " lies on " +
                                map_.root(name.drive).image_note + " " +
                                map_.root(name.drive).path + ", which is read-only");
  }
  ResolvedName host;
  host.path = path_;
  host.directory = path_.substr(0, found.directory_size);
  host.dos_path = name.Prefix(name.count);
  host.name = path_.substr(std::min(path_.size(), found.directory_size + 1));
  host.exists = found.exists && !found.nul;
  host.refusal = std::move(found.refusal);
  if (const ListingCache::FileFacts* known = listings_.File(path_)) {
    host.info = known->info;
    host.writable = known->writable;
  }
  host.type = found.type;
  return host;
}

ResolvedName DosDrives::ResolveForReplacing(std::string_view dos_name) {
  ResolvedName host = Resolve(dos_name, Access::kWrite);
  if (host.exists && host.type != DT_REG) {
    Fail(kPathFileAccessError, host.dos_path + " (" + host.path + ") is no regular file");
  }
  if (host.exists && !host.info) {
    // Found in a listing: its mode and owner, for the new file, from the host.
    FileInfo info;
    if (listings_.StatIn(host.path, &info) == 0 && S_ISREG(info.mode)) {
      listings_.NoteFile(host.path, &info);
      host.info = info;
    }
  }
  return host;
}

int DosDrives::OpenFile(std::string_view dos_name, int flags, int* failure, ResolvedName* host,
                        bool probe) {
  const DosPath name = map_.Parse(dos_name);
  if ((*failure = name.failure) != 0) return -1;
  WalkAnswer found;
  const int result =
      Walk({fs_, &map_, &listings_, &links_, &path_}, name, Access::kRead, WalkFor::kOpen, &found);
  std::string ignored;
  std::string& refusal = host != nullptr ? host->refusal : ignored;
  refusal.clear();
  if (result == 0 && found.refused >= 0) {
    *failure = RefusedForReading(found, name);
    refusal = std::move(found.refusal);
    return -1;
  }
  if ((*failure = result) != 0) return -1;
  if (found.on_image && found.exists) {
    // What a disc holds is looked up, never read.
    refusal = name.Prefix(name.count) + " lies on " + map_.root(name.drive).image_note + " " +
              map_.root(name.drive).path + ", whose files are not read";
    *failure = kPathFileAccessError;
    return -1;
  }
  if (!found.exists || found.nul) {
    *failure = kFileNotFound;
    return -1;
  }
  if (found.type == DT_DIR) {
    *failure = kPathFileAccessError;  // as DOS refuses a directory opened as a file
    return -1;
  }
  const int dir = listings_.handles().Of(std::string_view(path_).substr(0, found.directory_size));
  if (dir < 0) {
    *failure =
        dir == -ENOENT || dir == -ELOOP ? kFileNotFound : FailureForError(-dir, Access::kRead);
    return -1;
  }
  // A probe never waits; a file to be read waits out another program's
  // lease for the bounded time.
  const std::string name_here(LastName(path_));
  const FileInfo* seen = found.asked ? &found.info : nullptr;
  FileInfo listed;  // a regular file as its directory's listing showed it
  if (seen == nullptr && found.type == DT_REG) {
    listed.mode = S_IFREG;
    seen = &listed;
  }
  const JudgedFile opened =
      probe ? OpenJudged(*fs_, dir, name_here, flags, Wanted::kRegularFile, seen)
            : OpenJudgedWithin(*fs_, dir, name_here, flags, Wanted::kRegularFile, seen);
  if ((*failure = JudgedFailure(opened, name, path_, probe, &refusal)) != 0) return -1;
  listings_.NoteFile(path_, &opened.info);
  if (host != nullptr) {
    if ((flags & O_ACCMODE) != O_RDONLY) listings_.NoteWritable(path_);
    host->path = path_;
    host->directory = path_.substr(0, found.directory_size);
    host->name = path_.substr(std::min(path_.size(), found.directory_size + 1));
    host->dos_path = name.Prefix(name.count);
    host->exists = true;
    host->type = DT_REG;
    const ListingCache::FileFacts* known = listings_.File(path_);
    host->info = known != nullptr ? known->info : std::nullopt;
    host->writable = known != nullptr && known->writable;
    host->refusal.clear();
  }
  return opened.fd;
}

int DosDrives::Probe(std::string_view dos_name, std::string* refusal) {
  std::string ignored;
  std::string& refused = refusal != nullptr ? *refusal : ignored;
  refused.clear();
  const DosPath name = map_.Parse(dos_name);
  if (name.failure != 0) return name.failure;
  WalkAnswer found;
  const int result =
      Walk({fs_, &map_, &listings_, &links_, &path_}, name, Access::kRead, WalkFor::kProbe, &found);
  if (result == 0 && found.refused >= 0) {
    refused = std::move(found.refusal);
    return RefusedForReading(found, name);
  }
  if (result != 0) return result;
  if (found.nul) return 0;  // DIR\NUL: the folder is there
  if (!found.exists) return kFileNotFound;
  if (found.on_image) return found.type == DT_DIR ? kPathFileAccessError : 0;
  if (found.type == DT_DIR) return kPathFileAccessError;  // as DOS refuses a directory
  // Root, whom no permission bits stop (MayRead), asks nothing more of a name
  // the run's listing showed as a regular file: the listing answers for it
  // as for every name it holds, and nothing is opened.
  if (!found.asked && found.type == DT_REG && fs_->EffectiveUser() == 0) return 0;
  // The directory's handle is held, and one lstat through it tells what the
  // name is now (unless the walk's own just did), and most often all the
  // probe asks.
  const int dir = listings_.handles().Of(std::string_view(path_).substr(0, found.directory_size));
  if (dir < 0) {
    return dir == -ENOENT || dir == -ELOOP ? kFileNotFound : FailureForError(-dir, Access::kRead);
  }
  const std::string host_name(LastName(path_));
  FileInfo& info = found.info;
  if (!found.asked) {
    if (int answer = fs_->StatAt(dir, host_name, &info); answer < 0) {
      return answer == -ENOENT ? kFileNotFound : FailureForError(-answer, Access::kRead);
    }
  }
  if (!S_ISREG(info.mode)) {
    JudgedFile kind;
    kind.verdict = S_ISDIR(info.mode) ? Judged::kDirectory : Judged::kSpecial;
    kind.info = info;
    return JudgedFailure(kind, name, path_, /*probe=*/true, &refused);
  }
  listings_.NoteFile(path_, &info);
  if (MayRead(*fs_, info)) return 0;
  // Where the permission bits say no, the host is asked by opening the file
  // (its supplementary groups and access lists may still say yes).
  const JudgedFile opened = OpenJudged(*fs_, dir, host_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK,
                                       Wanted::kRegularFile, &info);
  if (opened.verdict == Judged::kOpened) fs_->Close(opened.fd);
  return JudgedFailure(opened, name, path_, /*probe=*/true, &refused);
}

std::optional<std::string> DosDrives::HostDirectory(std::string_view dos_prefix) {
  std::string_view prefix = TrimTrailingBlanks(dos_prefix);
  if (prefix.empty()) prefix = ".";
  const DosPath name = map_.Parse(prefix);
  if (name.failure != 0) return std::nullopt;
  WalkAnswer found;
  if (Walk({fs_, &map_, &listings_, &links_, &path_}, name, Access::kRead, WalkFor::kResolve,
           &found) != 0 ||
      !found.exists || found.type != DT_DIR) {
    return std::nullopt;
  }
  return path_;
}

bool DosDrives::SameDirectory(std::string_view dos_prefix_a, std::string_view dos_prefix_b) {
  std::optional<std::string> host[2] = {HostDirectory(dos_prefix_a), HostDirectory(dos_prefix_b)};
  if (!host[0] || !host[1]) return false;
  if (*host[0] == *host[1]) return true;
  // Asked of the handles the run then writes through, not of the paths.
  FileInfo info[2];
  for (int k = 0; k < 2; ++k) {
    ListingCache::Directory* known = listings_.Find(*host[k]);
    if (known != nullptr && known->identified) {
      info[k].device = known->device;
      info[k].inode = known->inode;
      continue;
    }
    const int handle = listings_.handles().Of(*host[k]);
    if (handle < 0 || fs_->FileStat(handle, &info[k]) != 0) return false;
  }
  return info[0].device == info[1].device && info[0].inode == info[1].inode;
}

bool DriveFacts::ShowsHostNamesOfACd(int drive) const {
  if (drive < 1 || drive > kDriveCount) return false;
  const DriveRoot& root = drives_->map_.root(drive);
  if (root.path.empty() || root.image || root.error != 0) return false;
  const int handle = drives_->listings_.handles().Of(root.path);
  return handle >= 0 && cord::ShowsHostNamesOfACd(*drives_->fs_, handle);
}

}  // namespace cord
