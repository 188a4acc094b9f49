// SPDX-License-Identifier: MIT
// The walk of a DOS name to the host, step by step from its drive's root,
// and the lookups, opens and probes made of it.
#include "dos/dos_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/drive_letter.h"
#include "base/failure.h"
#include "base/report_text.h"
#include "base/text_rules.h"
#include "dos/directory_handles.h"
#include "dos/disc_drive.h"
#include "dos/dos_short_names.h"
#include "dos/host_errors.h"
#include "dos/host_paths.h"
#include "dos/iso_image.h"
#include "dos/open_regular.h"

namespace cord {
using namespace host_paths;
namespace {

// The failure of a drive root that cannot be used (host_errors.cpp).
int RootFailure(int error, Access access) {
  return FailureForError(error, access, HostPlace::kDriveRoot);
}

// Where in the path a host error met the walk: at the file or on the way.
HostPlace PlaceOf(bool last) { return last ? HostPlace::kFile : HostPlace::kDirectory; }

}  // namespace

DriveWalk::DriveWalk(const WalkPlaces& places, const DosPath& name, Access access, WalkFor purpose,
                     WalkAnswer* found)
    : places_(places),
      fs_(places.fs),
      path_(*places.path),
      name_(name),
      access_(access),
      opening_(purpose != WalkFor::kResolve),
      probing_(purpose == WalkFor::kProbe),
      found_(found),
      root_(&places.map->root(name.drive)) {}

int DriveWalk::Run() {
  int failure = Once();
  // Again when the root turned out to hold a link and was made canonical, or
  // to be a disc's image: each happens once a run at most.
  for (int pass = 0; pass < 2 && restart_; ++pass) {
    *found_ = WalkAnswer{};
    part_ = 0;
    exact_worth_ = true;
    known_ = false;
    next_ = nullptr;
    above_ = nullptr;
    just_listed_ = false;
    asked_here_ = false;
    missing_rest_ = 0;
    done_ = false;
    restart_ = false;
    failure = Once();
  }
  return failure;
}

bool DriveWalk::CanonicalRoot() {
  if (!places_.map->MakeCanonical(name_.drive)) return false;
  places_.listings->Changed();
  return true;
}

int DriveWalk::Once() {
  DriveRoot& root = *root_;
  // Resolve asks lstat part by part, which follows links in the root's own
  // path: make it canonical first, so the path handed back holds no link.
  if (!opening_ && !root.canonical) CanonicalRoot();
  if (root.image) return OnImage();
  if (root.error != 0) return RootFailure(root.error, access_);
  path_.assign(root.path);
  if (name_.count == 0) return ToRoot();

  // The directory at path_ when the step that led there found it already:
  // most probes of a drive go through the same known folders.
  known_ = root.generation == places_.listings->generation();
  next_ = root.directory;
  for (;;) {
    const bool asked_just_now = std::exchange(just_listed_, false);
    Directory* directory = known_ ? next_ : places_.listings->FindBelow(above_, path_, below_);
    if (part_ == 0 && !known_) {
      root.directory = directory;
      root.generation = places_.listings->generation();
    }
    known_ = false;
    above_ = nullptr;
    if (directory != nullptr && !directory->listed && part_ + 1 < name_.count &&
        directory->below != nullptr && directory->below_name == name_.part(part_)) {
      // The folder a walk went into from this one last, spelled as asked:
      // what StepBySpelling finds first, without a step.
      Append(path_, name_.part(part_));
      next_ = directory->below;
      known_ = true;
      ++part_;
      continue;
    }
    const int failure = directory != nullptr && directory->listed
                            ? StepInListing(*directory, asked_just_now)
                            : StepBySpelling(directory);
    if (failure != 0 || done_ || restart_) return failure;
  }
}

int DriveWalk::ToRoot() {
  if (places_.listings->Find(path_) == nullptr) {
    FileInfo info;
    const int answer = fs_->Stat(path_, &info);
    const int error = answer < 0 ? -answer : (S_ISDIR(info.mode) ? 0 : ENOTDIR);
    if (error == ENOTDIR && RootIsDisc()) return 0;
    if (error != 0) {
      root_->error = error;
      return RootFailure(error, access_);
    }
    places_.listings->Note(path_);
  }
  WalkAnswer& found = *found_;
  found.exists = true;
  found.type = DT_DIR;
  found.directory_size = path_.size();
  done_ = true;
  return 0;
}

bool DriveWalk::RootHadLink(int error) {
  // A root met a link where none was expected: once canonical, start again.
  if (error != ELOOP || root_->canonical) return false;
  CanonicalRoot();
  restart_ = true;
  return true;
}

int DriveWalk::TakeEntry(unsigned char type, int64_t owner, uint64_t links, bool spelled) {
  const bool last = part_ + 1 == name_.count;
  WalkAnswer& found = *found_;
  const std::size_t here = DirectorySize(path_);
  if (type == DT_LNK) {
    spelled = true;  // where a link leads, nothing tells the spelling
    const LinkAnswer& answer = places_.links->Follow(*places_.listings, path_, owner, links);
    const std::string refusal =
        answer.refused ? answer.refusal : LeavesDrive(answer, name_.drive, root_->path);
    if (!refusal.empty()) {
      found.refused = static_cast<int>(part_);
      found.directory_size = here;
      // One line whatever the link's text holds.
      found.refusal = ShowControls(name_.Prefix(part_ + 1) + refusal);
      done_ = true;
      return 0;
    }
    if (answer.error == ENOENT && last && access_ == Access::kRead) {
      found.directory_size = here;
      done_ = true;  // leads nowhere: read, the name is not there
      return 0;
    }
    if (answer.error != 0) return FailureForError(answer.error, access_, PlaceOf(last));
    if (!answer.type && !last) return kPathNotFound;  // a dangling link as a directory
    path_.assign(answer.destination);
    if (!answer.type) {
      found.directory_size = DirectorySize(path_);
      done_ = true;  // leads to a name not there yet
      return 0;
    }
    type = answer.type;
  }
  if (last) {
    found.exists = true;
    found.type = type;
    found.directory_size = DirectorySize(path_);
    done_ = true;
    return 0;
  }
  if (type != DT_DIR) return kPathNotFound;  // a file used as a directory
  // A folder that had another spelling likely holds the rest in another
  // spelling too: the exact try of the rest is left out there.
  exact_worth_ = spelled;
  ++part_;
  return 0;
}

int DriveWalk::StepInListing(Directory& directory, bool asked_just_now) {
  const bool last = part_ + 1 == name_.count;
  const std::string_view part = name_.part(part_);
  const std::size_t here = path_.size();  // path_ is the directory of the part
  const ListingCache::Typed typed(part);  // hashed once for both lookups
  Entry* entry = ListingCache::Match(directory, typed);
  const bool spelled = entry != nullptr && ListingCache::NameOf(directory, *entry) == part;
  // Resolve: a name made since the listing, in its exact spelling. Every
  // walk: a name in a directory that may be searched but not read, whose
  // listing holds nothing.
  if (!spelled && !asked_just_now && (directory.unread || (!opening_ && last))) {
    Append(path_, part);
    FileInfo info;
    const int answer = places_.listings->StatIn(path_, &info);
    if (answer == 0) {
      if (S_ISREG(info.mode)) {
        places_.listings->NoteFile(path_, &info);
        found_->info = info;
        found_->asked = last;
      }
      return TakeEntry(TypeOf(info.mode), info.owner, info.links, true);
    }
    if (answer != -ENOENT) return FailureForError(-answer, access_);
    path_.resize(here);
  }
  bool nul = false;
  if (entry == nullptr) entry = ListingCache::MatchDosForm(directory, typed, &nul);
  if (entry == nullptr) {
    if (!last) return kPathNotFound;
    Append(path_, part);
    found_->directory_size = here;
    // DIR\NUL: the DOS way of asking whether a folder is there.
    found_->nul = nul;
    found_->exists = nul;
    done_ = true;  // not there, or the device
    return 0;
  }
  const std::string_view host_name = ListingCache::NameOf(directory, *entry);
  Append(path_, host_name);
  int64_t owner = -1;
  uint64_t links = 0;
  if (entry->type == DT_UNKNOWN) {
    // The host's listing does not say what it is.
    FileInfo info;
    if (int answer = places_.listings->StatIn(path_, &info); answer < 0) {
      return FailureForError(-answer, access_, PlaceOf(last));
    }
    entry->type = TypeOf(info.mode);
    owner = info.owner;
    links = info.links;
    if (entry->type == DT_REG) places_.listings->NoteFile(path_, &info);
  }
  const std::size_t at = part_;
  const int failure = TakeEntry(entry->type, owner, links, spelled);
  if (failure == 0 && part_ != at && entry->type == DT_DIR) {
    // Gone down into a folder of this one, no link on the way.
    above_ = &directory;
    below_ = std::string_view(path_).substr(path_.size() - host_name.size());
  }
  return failure;
}

int DriveWalk::StepBySpelling(Directory* directory) {
  const bool last = part_ + 1 == name_.count;
  const std::size_t here = path_.size();
  // A directory or file met before, spelled as asked, costs nothing.
  Append(path_, name_.part(part_));
  if (!last &&
      (next_ = places_.listings->FindBelow(directory, path_, name_.part(part_))) != nullptr) {
    known_ = true;
    ++part_;
    return 0;
  }
  const bool file_known = last && places_.listings->File(path_) != nullptr;
  if (last && (file_known || places_.listings->Find(path_) != nullptr)) {
    WalkAnswer& found = *found_;
    found.exists = true;
    found.type = file_known ? DT_REG : DT_DIR;
    found.directory_size = here;
    done_ = true;
    return 0;
  }
  path_.resize(here);
  if (!opening_) {
    bool asked = false;
    if (int failure = AskAsSpelled(&asked); failure != 0 || asked) return failure;
  } else {
    if (exact_worth_) {
      exact_worth_ = false;
      if (int failure = TryRestAsSpelled(); failure != 0 || done_ || restart_ || known_)
        return failure;
    }
    if (!last && here + 1 + name_.part(part_).size() != missing_rest_) {
      // The directory as spelled, listed at once if it is one (unless it
      // is the rest's, which could not be opened just now).
      Append(path_, name_.part(part_));
      if (places_.listings->ListHeld(path_) != nullptr) {
        root_->canonical = true;
        ++part_;
        return 0;
      }
      const int fd = fs_->OpenNoLinks(path_, kListFlags);
      if (fd >= 0) {
        root_->canonical = true;
        places_.listings->ReadListing(fd, path_, places_.listings->Note(path_));
        ++part_;
        return 0;
      }
      path_.resize(here);
      if (RootHadLink(-fd)) return 0;
    }
  }
  return ListAndLookAgain();
}

int DriveWalk::AskAsSpelled(bool* asked) {
  // Resolve: the part as spelled, asked of the host through the handle of
  // its directory.
  const bool last = part_ + 1 == name_.count;
  const std::size_t here = path_.size();
  Append(path_, name_.part(part_));
  FileInfo info;
  const int answer = places_.listings->StatIn(path_, &info);
  if (answer == 0) {
    *asked = true;
    const unsigned char type = TypeOf(info.mode);
    if (type == DT_DIR) {
      Directory& noted = places_.listings->Note(path_);
      noted.identified = true;
      noted.device = info.device;
      noted.inode = info.inode;
    }
    if (type == DT_REG) places_.listings->NoteFile(path_, &info);
    return TakeEntry(type, info.owner, info.links, true);
  }
  path_.resize(here);
  if (answer == -ENOTDIR && path_ == root_->path && RootIsDisc()) {
    *asked = true;
    return 0;
  }
  if (answer == -ENOTDIR) return kPathNotFound;
  if (answer != -ENOENT) return FailureForError(-answer, access_, PlaceOf(last));
  return 0;
}

int DriveWalk::TryRestAsSpelled() {
  // The rest as spelled: its directory's handle (opened with no link on the
  // way, held for the run) and the name asked through it. The common case
  // costs this one call, or two where the directory is new.
  const std::size_t here = path_.size();
  const std::size_t n = name_.count;
  std::array<std::size_t, kMaxDosParts> ends;
  for (std::size_t j = part_; j < n; ++j) {
    Append(path_, name_.part(j));
    ends[j] = path_.size();
  }
  const std::size_t directory_size = DirectorySize(path_);
  const int dir = places_.listings->handles().Of(std::string_view(path_).substr(0, directory_size));
  if (dir < 0) {
    path_.resize(here);
    if (RootHadLink(-dir)) return 0;
    if (dir != -ENOENT && dir != -ENOTDIR && dir != -ELOOP) return FailureForError(-dir, access_);
    // A file on the way from the root: most often the root itself, a disc
    // image, which is asked at once rather than opened as a folder first.
    if (dir == -ENOTDIR && part_ == 0 && RootIsDisc()) return 0;
    if (dir != -ELOOP) missing_rest_ = directory_size;
    return 0;
  }
  // Every directory on the way exists and is no link, the root's too.
  root_->canonical = true;
  places_.listings->Note(std::string_view(path_).substr(0, here));
  for (std::size_t j = part_; j + 1 < n; ++j)
    places_.listings->Note(std::string_view(path_).substr(0, ends[j]));
  if (probing_) {
    // A probe lists the name's directory at once through the handle just
    // opened, and looks the name up there. A directory that may be searched
    // but not read has its name asked as spelled.
    const std::string_view folder = std::string_view(path_).substr(0, directory_size);
    Directory* listed = places_.listings->Find(folder);
    if (listed == nullptr || !listed->listed) listed = places_.listings->ListHeld(folder);
    if (listed != nullptr) {
      path_.resize(directory_size);
      part_ = n - 1;
      next_ = listed;
      known_ = true;
      return 0;
    }
  }
  WalkAnswer& found = *found_;
  const int answer = fs_->StatAt(dir, std::string(LastName(path_)), &found.info);
  if (answer == 0 && !S_ISLNK(found.info.mode)) {
    found.exists = true;
    found.asked = true;
    found.type = TypeOf(found.info.mode);
    found.directory_size = directory_size;
    done_ = true;
    return 0;
  }
  path_.resize(here);
  asked_here_ = answer == -ENOENT && part_ + 1 == n;
  // A link is judged where the listing tells it (TakeEntry).
  if (answer < 0 && answer != -ENOENT) return FailureForError(-answer, access_);
  return 0;
}

int DriveWalk::ListAndLookAgain() {
  // The directory is listed, and the next step looks the part up there.
  Directory* listed = nullptr;
  if (int error = places_.listings->List(path_, &listed); error != 0) {
    if (RootHadLink(error)) return 0;
    if (path_ == root_->path) {
      if (error == ENOTDIR && RootIsDisc()) return 0;
      root_->error = error;
      return RootFailure(error, access_);
    }
    return FailureForError(error, access_, HostPlace::kDirectory);
  }
  // Resolve has asked the part as spelled before, an open or a probe where
  // the rest was the part alone.
  just_listed_ = !opening_ || std::exchange(asked_here_, false);
  return 0;
}

bool DriveWalk::RootIsDisc() {
  DriveRoot& root = *root_;
  if (root.image_tried) return false;
  root.image_tried = true;
  if (!root.canonical && root.path != "/") {
    // Where its folder's handle opens with no link on the way and the root
    // is no link itself, its path is canonical as it stands: the disc is
    // read at once, with the lstat that told it.
    const int dir = places_.listings->handles().Of(ParentPath(root.path));
    FileInfo info;
    if (dir >= 0 && fs_->StatAt(dir, std::string(LastName(root.path)), &info) == 0 &&
        !S_ISLNK(info.mode)) {
      root.canonical = true;
      if (!ReadDisc(*fs_, places_.listings->handles(), root, &info)) return false;
      restart_ = true;
      return true;
    }
  }
  // The map's entry is the sysop's, trusted; the way to what it names is
  // made canonical under the link rule first.
  if (CanonicalRoot()) {
    root.image_tried = false;
    restart_ = true;
    return true;
  }
  if (!ReadDisc(*fs_, places_.listings->handles(), root)) return false;
  restart_ = true;
  return true;
}

int DriveWalk::OnImage() {
  const int failure = LookUpOnDisc(*root_->image, root_->path, name_, path_, found_);
  done_ = failure == 0;
  return failure;
}

}  // namespace cord
