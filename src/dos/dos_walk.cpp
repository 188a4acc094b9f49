// SPDX-License-Identifier: MIT
// The walk of a DOS name to the host, step by step from its drive's root,
// and the lookups, opens and probes made of it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/drive_letter.h"
#include "base/failure.h"
#include "base/text_rules.h"
#include "dos/directory_handles.h"
#include "dos/dos_drives.h"
#include "dos/host_errors.h"
#include "dos/host_paths.h"
#include "dos/open_regular.h"

namespace cord {
using namespace host_paths;
namespace {

// The failure of a drive root that cannot be used (host_errors.cpp).
int RootFailure(int error, Access access) {
  return FailureForError(error, access, HostPlace::kDriveRoot);
}

// What a file of a kind other than regular or directory is, for the sysop.
std::string KindName(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISLNK(mode)) return "a link";
  return "a special file";
}

// True when the permission bits of `info` let user `user` (group `group`)
// read it; root reads every file. Where they say no, the host is asked (its
// supplementary groups and access lists may still say yes).
bool MayRead(const FileInfo& info, uid_t user, gid_t group) {
  if (user == 0) return true;
  if (info.owner == user) return (info.mode & S_IRUSR) != 0;
  if (info.group == group) return (info.mode & S_IRGRP) != 0;
  return (info.mode & S_IROTH) != 0;
}

// Where in the path a host error met the walk: at the file or on the way.
HostPlace PlaceOf(bool last) { return last ? HostPlace::kFile : HostPlace::kDirectory; }

}  // namespace

int DosDrives::Walk(const DosPath& name, Access access, int open_flags, WalkAnswer* found) {
  WalkState walk{&name, access, open_flags >= 0, found, &map_.root(name.drive)};
  int failure = WalkOnce(walk);
  // Again when the root turned out to hold a link and was made canonical, or
  // to be a disc's image: each happens once a run at most.
  for (int pass = 0; pass < 2 && walk.restart; ++pass) {
    walk = WalkState{&name, access, open_flags >= 0, found, &map_.root(name.drive)};
    failure = WalkOnce(walk);
  }
  return failure;
}

// Failures are returned, not thrown: a probe of a missing file, the common
// case on a drive, then costs no exception.
int DosDrives::WalkOnce(WalkState& walk) {
  *walk.found = WalkAnswer{};
  DriveRoot& root = *walk.root;
  // Resolve asks lstat part by part, which follows links in the root's own
  // path: make it canonical first, so the path handed back holds no link.
  if (!walk.opening && !root.canonical) CanonicalRoot(walk.name->drive);
  if (root.image) return WalkImage(walk);
  if (root.error != 0) return RootFailure(root.error, walk.access);
  path_.assign(root.path);
  if (walk.name->count == 0) return WalkToRoot(walk);

  // The directory at path_ when the step that led there found it already:
  // most probes of a drive go through the same known folders.
  walk.known = root.generation == listings_.generation();
  walk.next = root.directory;
  for (;;) {
    const bool asked_just_now = std::exchange(walk.just_listed, false);
    Directory* directory = walk.known ? walk.next : listings_.Find(path_);
    if (walk.part == 0 && !walk.known) {
      root.directory = directory;
      root.generation = listings_.generation();
    }
    walk.known = false;
    const int failure = directory != nullptr && directory->listed
                            ? StepInListing(walk, *directory, asked_just_now)
                            : StepBySpelling(walk);
    if (failure != 0 || walk.done || walk.restart) return failure;
  }
}

int DosDrives::WalkToRoot(WalkState& walk) {
  if (listings_.Find(path_) == nullptr) {
    FileInfo info;
    const int answer = fs_->Stat(path_, &info);
    const int error = answer < 0 ? -answer : (S_ISDIR(info.mode) ? 0 : ENOTDIR);
    if (error == ENOTDIR && RootIsDisc(walk)) return 0;
    if (error != 0) {
      walk.root->error = error;
      return RootFailure(error, walk.access);
    }
    listings_.Note(path_);
  }
  WalkAnswer& found = *walk.found;
  found.exists = true;
  found.type = DT_DIR;
  found.directory_size = path_.size();
  walk.done = true;
  return 0;
}

bool DosDrives::RootHadLink(WalkState& walk, int error) {
  // A root met a link where none was expected: once canonical, start again.
  if (error != ELOOP || walk.root->canonical) return false;
  CanonicalRoot(walk.name->drive);
  walk.restart = true;
  return true;
}

int DosDrives::TakeEntry(WalkState& walk, unsigned char type, int64_t owner, uint64_t links,
                         bool spelled) {
  const bool last = walk.part + 1 == walk.name->count;
  WalkAnswer& found = *walk.found;
  const std::size_t here = DirectorySize(path_);
  if (type == DT_LNK) {
    spelled = true;  // where a link leads, nothing tells the spelling
    const LinkAnswer& answer = links_.Follow(listings_, path_, owner, links);
    const std::string refusal =
        answer.refused ? answer.refusal : LeavesDrive(answer, walk.name->drive, walk.root->path);
    if (!refusal.empty()) {
      found.refused = static_cast<int>(walk.part);
      found.directory_size = here;
      last_refusal_ = walk.name->Prefix(walk.part + 1) + refusal;
      walk.done = true;
      return 0;
    }
    if (answer.error == ENOENT && last && walk.access == Access::kRead) {
      found.directory_size = here;
      walk.done = true;  // leads nowhere: read, the name is not there
      return 0;
    }
    if (answer.error != 0) return FailureForError(answer.error, walk.access, PlaceOf(last));
    if (!answer.type && !last) return kPathNotFound;  // a dangling link as a directory
    path_.assign(answer.destination);
    if (!answer.type) {
      found.directory_size = DirectorySize(path_);
      walk.done = true;  // leads to a name not there yet
      return 0;
    }
    type = answer.type;
  }
  if (last) {
    found.exists = true;
    found.type = type;
    found.directory_size = DirectorySize(path_);
    walk.done = true;
    return 0;
  }
  if (type != DT_DIR) return kPathNotFound;  // a file used as a directory
  // A folder that had another spelling likely holds the rest in another
  // spelling too: the exact try of the rest is left out there.
  walk.exact_worth = spelled;
  ++walk.part;
  return 0;
}

int DosDrives::StepInListing(WalkState& walk, Directory& directory, bool asked_just_now) {
  const bool last = walk.part + 1 == walk.name->count;
  const std::string_view part = walk.name->parts[walk.part];
  const std::size_t here = path_.size();  // path_ is the directory of the part
  Entry* entry = ListingCache::Match(directory, part);
  const bool spelled = entry != nullptr && ListingCache::NameOf(directory, *entry) == part;
  if (!walk.opening && last && !spelled && !asked_just_now) {
    // Resolve: a name made since the listing, in its exact spelling.
    Append(path_, part);
    FileInfo info;
    const int answer = listings_.StatIn(path_, &info);
    if (answer == 0) {
      if (S_ISREG(info.mode)) listings_.NoteFile(path_, &info);
      return TakeEntry(walk, TypeOf(info.mode), info.owner, info.links, true);
    }
    if (answer != -ENOENT) return FailureForError(-answer, walk.access);
    path_.resize(here);
  }
  bool nul = false;
  if (entry == nullptr) entry = ListingCache::MatchDosForm(directory, part, &nul);
  if (entry == nullptr) {
    if (!last) return kPathNotFound;
    Append(path_, part);
    walk.found->directory_size = here;
    // DIR\NUL: the DOS way of asking whether a folder is there.
    walk.found->nul = nul;
    walk.found->exists = nul;
    walk.done = true;  // not there, or the device
    return 0;
  }
  Append(path_, ListingCache::NameOf(directory, *entry));
  int64_t owner = -1;
  uint64_t links = 0;
  if (entry->type == DT_UNKNOWN) {
    // The host's listing does not say what it is.
    FileInfo info;
    if (int answer = listings_.StatIn(path_, &info); answer < 0) {
      return FailureForError(-answer, walk.access, PlaceOf(last));
    }
    entry->type = TypeOf(info.mode);
    owner = info.owner;
    links = info.links;
    if (entry->type == DT_REG) listings_.NoteFile(path_, &info);
  }
  return TakeEntry(walk, entry->type, owner, links, spelled);
}

int DosDrives::StepBySpelling(WalkState& walk) {
  const bool last = walk.part + 1 == walk.name->count;
  const std::size_t here = path_.size();
  // A directory or file met before, spelled as asked, costs nothing.
  Append(path_, walk.name->parts[walk.part]);
  if (!last && (walk.next = listings_.Find(path_)) != nullptr) {
    walk.known = true;
    ++walk.part;
    return 0;
  }
  const bool file_known = last && listings_.File(path_) != nullptr;
  if (last && (file_known || listings_.Find(path_) != nullptr)) {
    WalkAnswer& found = *walk.found;
    found.exists = true;
    found.type = file_known ? DT_REG : DT_DIR;
    found.directory_size = here;
    walk.done = true;
    return 0;
  }
  path_.resize(here);
  if (!walk.opening) {
    bool asked = false;
    if (int failure = AskAsSpelled(walk, &asked); failure != 0 || asked) return failure;
  } else {
    if (walk.exact_worth) {
      walk.exact_worth = false;
      if (int failure = TryRestAsSpelled(walk); failure != 0 || walk.done || walk.restart)
        return failure;
    }
    if (!last) {
      // The directory as spelled, listed at once if it is one.
      Append(path_, walk.name->parts[walk.part]);
      const int fd = fs_->OpenNoLinks(path_, kListFlags);
      if (fd >= 0) {
        walk.root->canonical = true;
        listings_.ReadListing(fd, path_, listings_.Note(path_));
        ++walk.part;
        return 0;
      }
      path_.resize(here);
      if (RootHadLink(walk, -fd)) return 0;
    }
  }
  return ListAndLookAgain(walk);
}

int DosDrives::AskAsSpelled(WalkState& walk, bool* asked) {
  // Resolve: the part as spelled, asked of the host through the handle of
  // its directory.
  const bool last = walk.part + 1 == walk.name->count;
  const std::size_t here = path_.size();
  Append(path_, walk.name->parts[walk.part]);
  FileInfo info;
  const int answer = listings_.StatIn(path_, &info);
  if (answer == 0) {
    *asked = true;
    const unsigned char type = TypeOf(info.mode);
    if (type == DT_DIR) {
      Directory& noted = listings_.Note(path_);
      noted.identified = true;
      noted.device = info.device;
      noted.inode = info.inode;
    }
    if (type == DT_REG) listings_.NoteFile(path_, &info);
    return TakeEntry(walk, type, info.owner, info.links, true);
  }
  path_.resize(here);
  if (answer == -ENOTDIR && path_ == walk.root->path && RootIsDisc(walk)) {
    *asked = true;
    return 0;
  }
  if (answer == -ENOTDIR) return kPathNotFound;
  if (answer != -ENOENT) return FailureForError(-answer, walk.access, PlaceOf(last));
  return 0;
}

int DosDrives::TryRestAsSpelled(WalkState& walk) {
  // The rest as spelled: its directory's handle (opened with no link on the
  // way, held for the run) and the name asked through it. The common case
  // costs this one call, or two where the directory is new.
  const std::size_t here = path_.size();
  const std::size_t n = walk.name->count;
  std::array<std::size_t, kMaxDosParts> ends;
  for (std::size_t j = walk.part; j < n; ++j) {
    Append(path_, walk.name->parts[j]);
    ends[j] = path_.size();
  }
  const std::size_t directory_size = DirectorySize(path_);
  const int dir = listings_.handles().Of(std::string_view(path_).substr(0, directory_size));
  if (dir < 0) {
    path_.resize(here);
    if (RootHadLink(walk, -dir)) return 0;
    if (dir != -ENOENT && dir != -ENOTDIR && dir != -ELOOP)
      return FailureForError(-dir, walk.access);
    return 0;
  }
  // Every directory on the way exists and is no link, the root's too.
  walk.root->canonical = true;
  for (std::size_t j = walk.part; j + 1 < n; ++j)
    listings_.Note(std::string_view(path_).substr(0, ends[j]));
  WalkAnswer& found = *walk.found;
  const int answer = fs_->StatAt(dir, std::string(LastName(path_)), &found.info);
  if (answer == 0 && !S_ISLNK(found.info.mode)) {
    found.exists = true;
    found.asked = true;
    found.type = TypeOf(found.info.mode);
    found.directory_size = directory_size;
    walk.done = true;
    return 0;
  }
  path_.resize(here);
  // A link is judged where the listing tells it (TakeEntry).
  if (answer < 0 && answer != -ENOENT) return FailureForError(-answer, walk.access);
  return 0;
}

int DosDrives::ListAndLookAgain(WalkState& walk) {
  // The directory is listed, and the next step looks the part up there.
  Directory* listed = nullptr;
  if (int error = listings_.List(path_, &listed); error != 0) {
    if (RootHadLink(walk, error)) return 0;
    if (path_ == walk.root->path) {
      if (error == ENOTDIR && RootIsDisc(walk)) return 0;
      walk.root->error = error;
      return RootFailure(error, walk.access);
    }
    return FailureForError(error, walk.access, HostPlace::kDirectory);
  }
  walk.just_listed = !walk.opening;
  return 0;
}

ResolvedName DosDrives::Lookup(std::string_view dos_name, Access access, unsigned char* type) {
  const DosPath name = map_.Parse(dos_name);
  if (name.failure != 0) Fail(name.failure);
  WalkAnswer found;
  const int result = Walk(name, access, -1, &found);
  if (result == 0 && found.refused >= 0) {
    if (access == Access::kWrite) Fail(kPathFileAccessError, last_refusal_);
    // Read, a refused file is a name not there; a refused folder on the way fails.
    if (int failure = RefusedForReading(found, name); failure == kPathNotFound) Fail(failure);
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
  if (const ListingCache::FileFacts* known = listings_.File(path_)) {
    host.info = known->info;
    host.writable = known->writable;
  }
  *type = found.type;
  return host;
}

ResolvedName DosDrives::Resolve(std::string_view dos_name, Access access) {
  unsigned char type = 0;
  return Lookup(dos_name, access, &type);
}

ResolvedName DosDrives::ResolveForReplacing(std::string_view dos_name) {
  unsigned char type = 0;
  ResolvedName host = Lookup(dos_name, Access::kWrite, &type);
  if (host.exists && type != DT_REG) {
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

int DosDrives::RefusedForReading(const WalkAnswer& found, const DosPath& name) {
  // Read, a link not followed is a name not there: the file, or a folder on the way.
  const bool on_the_way = static_cast<std::size_t>(found.refused) + 1 < name.count;
  return on_the_way ? kPathNotFound : kFileNotFound;
}

int DosDrives::OpenFile(std::string_view dos_name, int flags, int* failure, ResolvedName* host,
                        bool probe) {
  const DosPath name = map_.Parse(dos_name);
  if ((*failure = name.failure) != 0) return -1;
  WalkAnswer found;
  const int result = Walk(name, Access::kRead, flags, &found);
  if (result == 0 && found.refused >= 0) {
    *failure = RefusedForReading(found, name);
    return -1;
  }
  if ((*failure = result) != 0) return -1;
  if (found.on_image && found.exists) {
    // What a disc holds is looked up, never read.
    last_refusal_ = name.Prefix(name.count) + " lies on " + map_.root(name.drive).image_note + " " +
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
  const JudgedFile opened = OpenJudged(*fs_, dir, std::string(LastName(path_)), flags,
                                       Wanted::kRegularFile, found.asked ? &found.info : nullptr);
  if ((*failure = JudgedFailure(opened, name, probe)) != 0) return -1;
  listings_.NoteFile(path_, &opened.info);
  if (host != nullptr) {
    if ((flags & O_ACCMODE) != O_RDONLY) listings_.NoteWritable(path_);
    host->path = path_;
    host->directory = path_.substr(0, found.directory_size);
    host->name = path_.substr(std::min(path_.size(), found.directory_size + 1));
    host->dos_path = name.Prefix(name.count);
    host->exists = true;
    const ListingCache::FileFacts* known = listings_.File(path_);
    host->info = known != nullptr ? known->info : std::nullopt;
    host->writable = known != nullptr && known->writable;
  }
  return opened.fd;
}

int DosDrives::Probe(std::string_view dos_name) {
  const DosPath name = map_.Parse(dos_name);
  if (name.failure != 0) return name.failure;
  WalkAnswer found;
  const int result = Walk(name, Access::kRead, O_PATH, &found);
  if (result == 0 && found.refused >= 0) return RefusedForReading(found, name);
  if (result != 0) return result;
  if (found.nul) return 0;  // DIR\NUL: the folder is there
  if (!found.exists) return kFileNotFound;
  if (found.on_image) return found.type == DT_DIR ? kPathFileAccessError : 0;
  if (found.type == DT_DIR) return kPathFileAccessError;  // as DOS refuses a directory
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
    return JudgedFailure(kind, name, /*probe=*/true);
  }
  listings_.NoteFile(path_, &info);
  if (MayRead(info, fs_->EffectiveUser(), fs_->EffectiveGroup())) return 0;
  // Where the permission bits say no, the host is asked by opening the file
  // (its supplementary groups and access lists may still say yes).
  const JudgedFile opened = OpenJudged(*fs_, dir, host_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK,
                                       Wanted::kRegularFile, &info);
  if (opened.verdict == Judged::kOpened) fs_->Close(opened.fd);
  return JudgedFailure(opened, name, /*probe=*/true);
}

int DosDrives::JudgedFailure(const JudgedFile& opened, const DosPath& name, bool probe) {
  const std::string here = name.Prefix(name.count) + " (" + path_ + ")";
  switch (opened.verdict) {
    case Judged::kOpened: return 0;
    case Judged::kMissing: return kFileNotFound;
    case Judged::kDirectory: return kPathFileAccessError;  // as DOS refuses a directory
    case Judged::kSpecial:
      // A FIFO, socket or device is never opened: nothing on it is a DOS file.
      last_refusal_ = here + " is " + KindName(opened.info.mode) + ", no regular file: not opened";
      return probe ? kFileNotFound : kPathFileAccessError;
    case Judged::kNotTheFileSeen:
      last_refusal_ = here + " changed while it was opened: not opened";
      return kPathFileAccessError;
    case Judged::kBusy:
      last_refusal_ = LeaseKeptDetail(name.Prefix(name.count), path_);
      return kPermissionDenied;
    case Judged::kFailed: break;
  }
  return FailureForError(opened.error, Access::kRead);
}

std::optional<std::string> DosDrives::HostDirectory(std::string_view dos_prefix) {
  std::string_view prefix = TrimTrailingBlanks(dos_prefix);
  if (prefix.empty()) prefix = ".";
  const DosPath name = map_.Parse(prefix);
  if (name.failure != 0) return std::nullopt;
  WalkAnswer found;
  if (Walk(name, Access::kRead, -1, &found) != 0 || !found.exists || found.type != DT_DIR) {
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
    Directory* known = listings_.Find(*host[k]);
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

int DosDrives::DirectoryHandle(const ResolvedName& host) {
  return listings_.handles().Of(host.directory);
}

}  // namespace cord
