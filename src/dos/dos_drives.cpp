// SPDX-License-Identifier: MIT
// The DOS drive layer: reading the drive map of the start directory and
// turning DOS names into host paths that stay inside their drive's root.
#include "dos/dos_drives.h"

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
#include "dos/host_errors.h"

namespace cord {
namespace {

// The current drive, whose current directory is the start directory.
constexpr int kDriveC = DriveNumber('C');

// The longest absolute DOS form a name may have.
constexpr std::size_t kMaxDosPath = 129;

// Characters DOS refuses in a name (besides control characters and colons).
constexpr std::string_view kRefused = "\"+,;<=>[]|";

// The bytes refused anywhere in a name, as a table: control characters and
// kRefused (the colon is checked apart, for its one allowed place).
struct RefusedBytes {
  bool refused[256] = {};
  constexpr RefusedBytes() {
    for (int c = 0; c < 32; ++c) refused[c] = true;
    for (char c : kRefused) refused[static_cast<unsigned char>(c)] = true;
  }
};
constexpr RefusedBytes kRefusedBytes;

// How a directory is opened to be listed: never blocking on a device.
constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

// ASCII upper case, as DOS folds names.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Byte order of two names with ASCII letters folded to upper case.
int CompareFolded(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(Upper(a[i]));
    const auto cb = static_cast<unsigned char>(Upper(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Appends `name` to host path `path` as a new last part.
void Append(std::string& path, std::string_view name) {
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
}

// The host path of `name` inside directory `dir`.
std::string Join(const std::string& dir, std::string_view name) {
  std::string path = dir;
  Append(path, name);
  return path;
}

// The length of the directory part of absolute host path `path`.
std::size_t DirectorySize(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string_view::npos ? 1 : slash;
}

// The DT_ type of a stat mode.
unsigned char TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return DT_REG;
  if (S_ISDIR(mode)) return DT_DIR;
  if (S_ISLNK(mode)) return DT_LNK;
  if (S_ISFIFO(mode)) return DT_FIFO;
  if (S_ISCHR(mode)) return DT_CHR;
  if (S_ISBLK(mode)) return DT_BLK;
  return DT_SOCK;
}

// True for an absolute path with no empty, "." or ".." part: one that names
// its file as it reads, provided no part of it is a link.
bool PlainAbsolute(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  if (path == "/") return true;
  if (path.back() == '/') return false;
  path.remove_prefix(1);
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

// True when canonical `path` is `root` or lies below it.
bool Below(std::string_view path, std::string_view root) {
  if (root == "/") return true;
  return path.substr(0, root.size()) == root &&
         (path.size() == root.size() || path[root.size()] == '/');
}

// The most symbolic links followed in one path, as the kernel allows.
constexpr int kMaxLinks = 40;

// Appends the non-empty "/"-separated parts of `path` to `parts` in order.
void SplitInto(std::string_view path, std::vector<std::string>& parts) {
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
}

// The canonical host path, as realpath(3) gives it, or nothing (with the
// host's error in `error`) when some part of it is missing. `known` holds
// canonical paths that are no links; their readlink is skipped and every such
// path met is added, so the drive roots, which share most of their paths,
// cost a call or two each. Only trusted paths (the start directory and the
// drive map's roots) are made canonical so: every link on the way is followed.
std::optional<std::string> RealPath(HostFs& fs, const std::string& path,
                                    std::set<std::string>& known, int* error) {
  if (path.empty()) {
    *error = ENOENT;
    return std::nullopt;
  }
  std::string result;  // canonical so far; empty for "/"
  if (path.front() != '/') {
    if (int answer = fs.CurrentDirectory(&result); answer < 0) {
      *error = -answer;
      return std::nullopt;
    }
    if (result == "/") result.clear();
  }
  std::vector<std::string> pending;  // parts still to walk, the next one last
  SplitInto(path, pending);
  std::reverse(pending.begin(), pending.end());
  int links = 0;
  while (!pending.empty()) {
    std::string part = std::move(pending.back());
    pending.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      // `result` is canonical, so its parent is the lexical one.
      result.erase(std::min(result.size(), result.rfind('/')));
      continue;
    }
    std::string next = result + "/" + part;
    if (known.count(next) != 0) {
      result = std::move(next);
      continue;
    }
    std::string text;
    if (int answer = fs.ReadLink(next, &text); answer < 0) {
      if (answer != -EINVAL) {  // missing, or a file used as a directory
        *error = -answer;
        return std::nullopt;
      }
      known.insert(next);
      result = std::move(next);
      continue;
    }
    if (++links > kMaxLinks) {
      *error = ELOOP;
      return std::nullopt;
    }
    // The link's text takes its place, relative to the link's directory.
    std::vector<std::string> target;
    SplitInto(text, target);
    pending.insert(pending.end(), target.rbegin(), target.rend());
    if (!text.empty() && text.front() == '/') result.clear();
  }
  return result.empty() ? "/" : result;
}

// Where a drive map entry points when its target cannot be made canonical
// (a dangling link): the link text, taken relative to the map folder.
std::string LexicalTarget(HostFs& fs, const std::string& entry, const std::string& map_folder) {
  std::string target;
  if (fs.ReadLink(entry, &target) < 0 || target.empty()) return entry;
  return target.front() == '/' ? target : Join(map_folder, target);
}

// The components of canonical `path` below `root`, or nothing when the path
// lies outside it.
std::optional<std::vector<std::string>> ComponentsBelow(const std::string& root,
                                                        const std::string& path) {
  if (!Below(path, root)) return std::nullopt;
  std::vector<std::string> parts;
  SplitInto(std::string_view(path).substr(root == "/" ? 0 : root.size()), parts);
  return parts;
}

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

DosDrives::DosDrives(HostFs& fs) : fs_(&fs), handles_(fs) {
  // A lookup's host path grows in this memory, not anew for every probe.
  path_.reserve(4096);
}

std::optional<DosDrives> DosDrives::Open(HostFs& fs, const std::string& start_directory,
                                         std::string* error, bool start_is_canonical) {
  DosDrives drives(fs);
  int host_error = 0;
  std::optional<std::string> start;
  if (start_is_canonical && PlainAbsolute(start_directory)) {
    start = start_directory;
    for (std::size_t slash = start->find('/', 1); slash != std::string::npos;
         slash = start->find('/', slash + 1)) {
      drives.canonical_.insert(start->substr(0, slash));
    }
    drives.canonical_.insert(*start);
  } else {
    start = RealPath(fs, start_directory, drives.canonical_, &host_error);
  }
  if (!start) {
    *error = "ERROR: cannot open the start directory " + start_directory + ": " +
             std::strerror(host_error);
    return std::nullopt;
  }
  const std::string map_folder = Join(*start, "dosdevices");
  int folder = fs.Open(map_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    std::vector<DirEntry> listing;
    fs.ListDirectory(folder, &listing);
    fs.Close(folder);
    std::vector<DirEntry> entries;
    for (DirEntry& entry : listing) {
      std::string_view name = entry.name;
      if (name.size() == 2 && IsLetter(name[0]) && name[1] == ':') entries.push_back(std::move(entry));
    }
    // With both spellings of one letter present, the first in byte order counts.
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    for (const DirEntry& entry : entries) {
      DriveRoot& root = drives.roots_[DriveNumber(entry.name[0])];
      if (!root.path.empty()) continue;
      const std::string path = Join(map_folder, entry.name);
      root.path = path;  // a directory in the map, or what is no link
      if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) continue;
      std::string text;
      if (fs.ReadLink(path, &text) < 0) continue;
      if (PlainAbsolute(text)) {
        // Taken as it reads; the first lookup that meets a link in it makes
        // it canonical (dos_drives.h), so most roots cost this one call.
        root.path = text;
        continue;
      }
      std::optional<std::string> real = RealPath(fs, path, drives.canonical_, &host_error);
      root.path = real ? *real : LexicalTarget(fs, path, map_folder);
      root.canonical = real.has_value();
    }
  } else if (folder != -ENOENT && folder != -ENOTDIR) {
    *error = "ERROR: cannot read the drive map " + map_folder + ": " + std::strerror(-folder);
    return std::nullopt;
  }

  DriveRoot& c_root = drives.roots_[kDriveC];
  if (c_root.path.empty()) {
    c_root.path = *start;
    c_root.canonical = true;
  }
  // A root the canonical start directory lies below is canonical itself.
  std::optional<std::vector<std::string>> below;
  if (PlainAbsolute(c_root.path)) below = ComponentsBelow(c_root.path, *start);
  if (!below) {
    std::optional<std::string> real_root = RealPath(fs, c_root.path, drives.canonical_, &host_error);
    if (!real_root) {
      *error = "ERROR: the c: entry of dosdevices leads to " + c_root.path +
               (host_error == ENOENT ? std::string(", which does not exist")
                                     : ", which cannot be opened: " + std::string(std::strerror(host_error)));
      return std::nullopt;
    }
    below = ComponentsBelow(*real_root, *start);
    if (below) c_root.path = *real_root;
  }
  if (!below) {
    *error = "ERROR: the start directory " + start_directory + " lies outside drive C: (" +
             c_root.path + ") of dosdevices";
    return std::nullopt;
  }
  c_root.canonical = true;
  drives.c_cwd_ = std::move(*below);
  // The start directory and the directories above it on C: exist.
  std::string chain = c_root.path;
  drives.start_chain_.push_back(chain);
  for (const std::string& part : drives.c_cwd_) {
    Append(chain, part);
    drives.start_chain_.push_back(chain);
  }
  drives.ForgetListings();
  return drives;
}

int DosDrives::Parse(std::string_view dos_name) {
  std::string_view name = TrimTrailingBlanks(dos_name);
  if (name.empty()) return kBadFileName;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (kRefusedBytes.refused[static_cast<unsigned char>(c)]) return kBadFileName;
    if (c == ':' && !(i == 1 && IsLetter(name[0]))) return kBadFileName;
  }

  drive_ = kDriveC;
  if (name.size() >= 2 && name[1] == ':') {
    drive_ = DriveNumber(name[0]);
    name.remove_prefix(2);
  }
  if (roots_[drive_].path.empty()) return kDeviceUnavailable;

  // The absolute component list, with "." and ".." applied as DOS does.
  const bool absolute = !name.empty() && (name.front() == '\\' || name.front() == '/');
  part_count_ = 0;
  if (!absolute && drive_ == kDriveC) {
    if (c_cwd_.size() > kMaxParts) return kBadFileName;
    for (const std::string& part : c_cwd_) parts_[part_count_++] = part;
  }
  while (!name.empty()) {
    const std::size_t end = name.find_first_of("\\/");
    const std::string_view part = TrimTrailingBlanks(name.substr(0, end));
    if (part == "..") {
      if (part_count_ > 0) --part_count_;
    } else if (!part.empty() && part != ".") {
      if (part_count_ == kMaxParts) return kBadFileName;
      parts_[part_count_++] = part;
    }
    if (end == std::string_view::npos) break;
    name.remove_prefix(end + 1);
  }
  std::size_t length = 3;  // "C:\"
  for (std::size_t i = 0; i < part_count_; ++i) length += parts_[i].size() + (i > 0 ? 1 : 0);
  return length > kMaxDosPath ? kBadFileName : 0;
}

std::string DosDrives::DosPrefix(std::size_t count) const {
  std::string dos(1, DriveLetter(drive_));
  dos += ":\\";
  for (std::size_t i = 0; i < count && i < part_count_; ++i) {
    if (i > 0) dos += '\\';
    for (char c : parts_[i]) dos += Upper(c);
  }
  return dos;
}

int DosDrives::Walk(Access access, int open_flags, Found* found) {
  WalkState walk{access, open_flags >= 0, found, &roots_[drive_]};
  int failure = WalkOnce(walk);
  // Again when the root turned out to hold a link and was made canonical, or
  // to be a disc's image: each happens once a run at most.
  for (int pass = 0; pass < 2 && walk.restart; ++pass) {
    walk = WalkState{access, open_flags >= 0, found, &roots_[drive_]};
    failure = WalkOnce(walk);
  }
  return failure;
}

// Failures are returned, not thrown: a probe of a missing file, the common
// case on a drive, then costs no exception.
int DosDrives::WalkOnce(WalkState& walk) {
  *walk.found = Found{};
  DriveRoot& root = *walk.root;
  // Resolve asks lstat part by part, which follows links in the root's own
  // path: make it canonical first, so the path handed back holds no link.
  if (!walk.opening && !root.canonical) CanonicalRoot(drive_);
  if (root.image) return WalkImage(walk);
  if (root.error != 0) return RootFailure(root.error, walk.access);
  path_.assign(root.path);
  if (part_count_ == 0) return WalkToRoot(walk);

  // The directory at path_ when the step that led there found it already:
  // most probes of a drive go through the same known folders.
  walk.known = root.generation == generation_;
  walk.next = root.directory;
  for (;;) {
    const bool asked_just_now = std::exchange(walk.just_listed, false);
    Directory* directory = walk.known ? walk.next : FindDirectory(path_);
    if (walk.part == 0 && !walk.known) {
      root.directory = directory;
      root.generation = generation_;
    }
    walk.known = false;
    const int failure = directory != nullptr && directory->listed
                            ? StepInListing(walk, *directory, asked_just_now)
                            : StepBySpelling(walk);
    if (failure != 0 || walk.done || walk.restart) return failure;
  }
}

int DosDrives::WalkToRoot(WalkState& walk) {
  if (FindDirectory(path_) == nullptr) {
    FileInfo info;
    const int answer = fs_->Stat(path_, &info);
    const int error = answer < 0 ? -answer : (S_ISDIR(info.mode) ? 0 : ENOTDIR);
    if (error == ENOTDIR && RootIsDisc(walk)) return 0;
    if (error != 0) {
      walk.root->error = error;
      return RootFailure(error, walk.access);
    }
    NoteDirectory(path_);
  }
  Found& found = *walk.found;
  found.exists = true;
  found.type = DT_DIR;
  found.directory_size = path_.size();
  walk.done = true;
  return 0;
}

bool DosDrives::RootHadLink(WalkState& walk, int error) {
  // A root met a link where none was expected: once canonical, start again.
  if (error != ELOOP || walk.root->canonical) return false;
  CanonicalRoot(drive_);
  walk.restart = true;
  return true;
}

bool DosDrives::RootIsDisc(WalkState& walk) {
  DriveRoot& root = *walk.root;
  if (root.image_tried) return false;
  root.image_tried = true;
  // The map's entry is the sysop's, trusted: its links are followed. A handle
  // first, so that only a regular file or a block device is opened.
  const int handle = fs_->Open(root.path, O_PATH | O_CLOEXEC);
  if (handle < 0) return false;
  FileInfo info;
  const bool disc = fs_->FileStat(handle, &info) == 0 && (S_ISREG(info.mode) || S_ISBLK(info.mode));
  const int fd = disc ? fs_->Reopen(handle, O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
  fs_->Close(handle);
  if (!disc) return false;
  if (fd == -ENOMEDIUM) {
    root.image_note = "no disc";
    return false;
  }
  if (fd < 0) {
    root.image_note = std::string("disc cannot be read: ") + std::strerror(-fd);
    return false;
  }
  IsoImage read = ReadIsoImage(*fs_, fd);
  fs_->Close(fd);
  if (read.status != IsoImage::kRead) {
    root.image_note = read.status == IsoImage::kNoDisc ? "no disc" : read.reason;
    if (read.status == IsoImage::kUnreadable) root.image_note = "disc " + read.reason;
    return false;
  }
  root.image = std::make_shared<const IsoTree>(std::move(read.tree));
  root.image_note = S_ISBLK(info.mode) ? "CD device" : "CD image";
  root.error = 0;
  walk.restart = true;
  return true;
}

int DosDrives::WalkImage(WalkState& walk) {
  // Every folder of the disc is known: the walk costs no call.
  const IsoTree& tree = *walk.root->image;
  Found& found = *walk.found;
  found.on_image = true;
  path_.assign(walk.root->path);
  std::string folder;  // the listing's key: "" for the root
  for (std::size_t k = 0; k < part_count_; ++k) {
    const bool last = k + 1 == part_count_;
    const auto listing = tree.listings.find(folder);
    if (listing == tree.listings.end()) return kPathNotFound;
    const std::string wanted = CutDosName(parts_[k]);
    const DirEntry* entry = nullptr;
    for (const DirEntry& candidate : listing->second) {
      if (candidate.name == wanted || CompareFolded(candidate.name, parts_[k]) == 0) {
        entry = &candidate;
        break;
      }
    }
    found.directory_size = path_.size();
    Append(path_, entry != nullptr ? std::string_view(entry->name) : parts_[k]);
    if (entry == nullptr) {
      if (!last) return kPathNotFound;
      found.nul = DosDeviceName(parts_[k]) == DosNameMatch::kNul;
      found.exists = found.nul;
      walk.done = true;
      return 0;
    }
    if (last) {
      found.exists = true;
      found.type = entry->type;
      walk.done = true;
      return 0;
    }
    if (entry->type != DT_DIR) return kPathNotFound;
    folder += (folder.empty() ? "" : "\\") + entry->name;
  }
  found.exists = true;  // the root itself
  found.type = DT_DIR;
  walk.done = true;
  return 0;
}

std::string DosDrives::DriveKind(int drive) const {
  if (drive < 1 || drive > kDriveCount) return {};
  const DriveRoot& root = roots_[drive];
  if (root.path.empty()) return "no entry in dosdevices";
  if (!root.image_note.empty()) return root.image_note;
  if (root.error == ENOENT) return "missing";
  if (root.error != 0) return std::strerror(root.error);
  return "directory";
}

int DosDrives::TakeEntry(WalkState& walk, unsigned char type, int64_t owner, uint64_t links, bool spelled) {
  const bool last = walk.part + 1 == part_count_;
  Found& found = *walk.found;
  const std::size_t here = DirectorySize(path_);
  if (type == DT_LNK) {
    spelled = true;  // where a link leads, nothing tells the spelling
    const LinkAnswer& answer = FollowLink(path_, owner, links, 0);
    const std::string refusal = answer.refused ? answer.refusal : LeavesDrive(answer);
    if (!refusal.empty()) {
      found.refused = static_cast<int>(walk.part);
      found.directory_size = here;
      last_refusal_ = DosPrefix(walk.part + 1) + refusal;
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
  const bool last = walk.part + 1 == part_count_;
  const std::string_view part = parts_[walk.part];
  const std::size_t here = path_.size();  // path_ is the directory of the part
  Entry* entry = Match(directory, part);
  const bool spelled = entry != nullptr && NameOf(directory, *entry) == part;
  if (!walk.opening && last && !spelled && !asked_just_now) {
    // Resolve: a name made since the listing, in its exact spelling.
    Append(path_, part);
    FileInfo info;
    const int answer = StatIn(path_, &info);
    if (answer == 0) {
      if (S_ISREG(info.mode)) NoteFile(path_, &info);
      return TakeEntry(walk, TypeOf(info.mode), info.owner, info.links, true);
    }
    if (answer != -ENOENT) return FailureForError(-answer, walk.access);
    path_.resize(here);
  }
  bool nul = false;
  if (entry == nullptr) entry = MatchDosForm(directory, part, &nul);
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
  Append(path_, NameOf(directory, *entry));
  int64_t owner = -1;
  uint64_t links = 0;
  if (entry->type == DT_UNKNOWN) {
    // The host's listing does not say what it is.
    FileInfo info;
    if (int answer = StatIn(path_, &info); answer < 0) {
      return FailureForError(-answer, walk.access, PlaceOf(last));
    }
    entry->type = TypeOf(info.mode);
    owner = info.owner;
    links = info.links;
    if (entry->type == DT_REG) NoteFile(path_, &info);
  }
  return TakeEntry(walk, entry->type, owner, links, spelled);
}

int DosDrives::StepBySpelling(WalkState& walk) {
  const bool last = walk.part + 1 == part_count_;
  const std::size_t here = path_.size();
  // A directory or file met before, spelled as asked, costs nothing.
  Append(path_, parts_[walk.part]);
  if (!last && (walk.next = FindDirectory(path_)) != nullptr) {
    walk.known = true;
    ++walk.part;
    return 0;
  }
  if (last && (files_.find(path_) != files_.end() || FindDirectory(path_) != nullptr)) {
    Found& found = *walk.found;
    found.exists = true;
    found.type = files_.find(path_) != files_.end() ? DT_REG : DT_DIR;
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
      if (int failure = TryRestAsSpelled(walk); failure != 0 || walk.done || walk.restart) return failure;
    }
    if (!last) {
      // The directory as spelled, listed at once if it is one.
      Append(path_, parts_[walk.part]);
      const int fd = fs_->OpenNoLinks(path_, kListFlags);
      if (fd >= 0) {
        walk.root->canonical = true;
        ReadListing(fd, path_, NoteDirectory(path_));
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
  const bool last = walk.part + 1 == part_count_;
  const std::size_t here = path_.size();
  Append(path_, parts_[walk.part]);
  FileInfo info;
  const int answer = StatIn(path_, &info);
  if (answer == 0) {
    *asked = true;
    const unsigned char type = TypeOf(info.mode);
    if (type == DT_DIR) {
      Directory& noted = NoteDirectory(path_);
      noted.identified = true;
      noted.device = info.device;
      noted.inode = info.inode;
    }
    if (type == DT_REG) NoteFile(path_, &info);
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
  // The rest as spelled, opened at once: the common case costs this call.
  const std::size_t here = path_.size();
  const std::size_t n = part_count_;
  std::array<std::size_t, kMaxParts> ends;
  for (std::size_t j = walk.part; j < n; ++j) {
    Append(path_, parts_[j]);
    ends[j] = path_.size();
  }
  // A handle only: what it holds is asked before anything opens it.
  const int fd = fs_->OpenNoLinks(path_, O_PATH | O_CLOEXEC);
  if (fd >= 0) {
    // Every directory on the way exists and is no link, the root's too.
    walk.root->canonical = true;
    for (std::size_t j = walk.part; j + 1 < n; ++j) NoteDirectory(std::string_view(path_).substr(0, ends[j]));
    Found& found = *walk.found;
    found.exists = true;
    found.fd = fd;
    found.directory_size = DirectorySize(path_);
    walk.done = true;
    return 0;
  }
  path_.resize(here);
  if (RootHadLink(walk, -fd)) return 0;
  if (fd != -ENOENT && fd != -ENOTDIR && fd != -ELOOP) return FailureForError(-fd, walk.access);
  return 0;
}

int DosDrives::ListAndLookAgain(WalkState& walk) {
  // The directory is listed, and the next step looks the part up there.
  Directory* listed = nullptr;
  if (int error = ListHere(&listed); error != 0) {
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

HostName DosDrives::Lookup(std::string_view dos_name, Access access, unsigned char* type) {
  if (int failure = Parse(dos_name)) Fail(failure);
  Found found;
  const int result = Walk(access, -1, &found);
  if (result == 0 && found.refused >= 0) {
    if (access == Access::kWrite) Fail(kPathFileAccessError, last_refusal_);
    // Read, a refused file is a name not there; a refused folder on the way fails.
    if (int failure = RefusedForReading(found); failure == kPathNotFound) Fail(failure);
  } else if (result != 0) {
    Fail(result);
  }
  if (found.on_image && access == Access::kWrite) {
    Fail(kPermissionDenied, DosPrefix(part_count_) + " lies on " + roots_[drive_].image_note + " " +
                                roots_[drive_].path + ", which is read-only");
  }
  HostName host;
  host.path = path_;
  host.directory = path_.substr(0, found.directory_size);
  host.dos_path = DosPrefix(part_count_);
  host.name = path_.substr(std::min(path_.size(), found.directory_size + 1));
  host.exists = found.exists && !found.nul;
  if (auto known = files_.find(path_); known != files_.end()) {
    host.info = known->second.info;
    host.writable = known->second.writable;
  }
  *type = found.type;
  return host;
}

HostName DosDrives::Resolve(std::string_view dos_name, Access access) {
  unsigned char type = 0;
  return Lookup(dos_name, access, &type);
}

HostName DosDrives::ResolveForReplacing(std::string_view dos_name) {
  unsigned char type = 0;
  HostName host = Lookup(dos_name, Access::kWrite, &type);
  if (host.exists && type != DT_REG) {
    Fail(kPathFileAccessError, host.dos_path + " (" + host.path + ") is no regular file");
  }
  if (host.exists && !host.info) {
    // Found in a listing: its mode and owner, for the new file, from the host.
    FileInfo info;
    if (StatIn(host.path, &info) == 0 && S_ISREG(info.mode)) {
      NoteFile(host.path, &info);
      host.info = info;
    }
  }
  return host;
}

int DosDrives::RefusedForReading(const Found& found) const {
  // Read, a link not followed is a name not there: the file, or a folder on the way.
  const bool on_the_way = static_cast<std::size_t>(found.refused) + 1 < part_count_;
  return on_the_way ? kPathNotFound : kFileNotFound;
}

int DosDrives::OpenFile(std::string_view dos_name, int flags, int* failure, HostName* host,
                        bool probe) {
  if ((*failure = Parse(dos_name)) != 0) return -1;
  Found found;
  const int result = Walk(Access::kRead, flags, &found);
  if (result == 0 && found.refused >= 0) {
    *failure = RefusedForReading(found);
    return -1;
  }
  if ((*failure = result) != 0) return -1;
  if (found.on_image && found.exists) {
    // What a disc holds is looked up, never read.
    last_refusal_ = DosPrefix(part_count_) + " lies on " + roots_[drive_].image_note + " " +
                    roots_[drive_].path + ", whose files are not read";
    *failure = kPathFileAccessError;
    return -1;
  }
  int handle = found.fd;
  if (handle < 0) {
    if (!found.exists || found.nul) {
      *failure = kFileNotFound;
      return -1;
    }
    if (found.type == DT_DIR) {
      *failure = kPathFileAccessError;  // as DOS refuses a directory opened as a file
      return -1;
    }
    handle = fs_->OpenNoLinks(path_, O_PATH | O_CLOEXEC);
    if (handle < 0) {
      *failure = handle == -ELOOP ? kFileNotFound : FailureForError(-handle, Access::kRead);
      return -1;
    }
  }
  const int fd = OpenThroughHandle(handle, flags, probe, failure);
  if (fd < 0) return -1;
  if (host != nullptr) {
    if ((flags & O_ACCMODE) != O_RDONLY) NoteWritable(path_);
    host->path = path_;
    host->directory = path_.substr(0, found.directory_size);
    host->name = path_.substr(std::min(path_.size(), found.directory_size + 1));
    host->dos_path = DosPrefix(part_count_);
    host->exists = true;
    auto known = files_.find(path_);
    host->info = known != files_.end() ? known->second.info : std::nullopt;
    host->writable = known != files_.end() && known->second.writable;
  }
  return fd;
}

int DosDrives::Probe(std::string_view dos_name) {
  if (int failure = Parse(dos_name)) return failure;
  Found found;
  const int result = Walk(Access::kRead, O_PATH, &found);
  if (result == 0 && found.refused >= 0) return RefusedForReading(found);
  if (result != 0) return result;
  int failure = 0;
  if (found.fd >= 0) {
    const int fd = OpenThroughHandle(found.fd, O_PATH, /*probe=*/true, &failure);
    if (fd >= 0) fs_->Close(fd);
    return failure;
  }
  if (found.nul) return 0;  // DIR\NUL: the folder is there
  if (!found.exists) return kFileNotFound;
  if (found.on_image) return found.type == DT_DIR ? kPathFileAccessError : 0;
  if (found.type == DT_DIR) return kPathFileAccessError;  // as DOS refuses a directory
  // Found in a kept listing: its directory's handle is held, and one lstat
  // through it tells what the name is now.
  const int dir = handles_.Find(std::string_view(path_).substr(0, found.directory_size));
  if (dir < 0) {
    const int fd = OpenFile(dos_name, O_PATH, &failure, nullptr, /*probe=*/true);
    if (fd >= 0) fs_->Close(fd);
    return failure;
  }
  FileInfo info;
  const std::string name(LastName(path_));
  if (int answer = fs_->StatAt(dir, name, &info); answer < 0) {
    return answer == -ENOENT ? kFileNotFound : FailureForError(-answer, Access::kRead);
  }
  if (S_ISDIR(info.mode)) return kPathFileAccessError;
  if (!S_ISREG(info.mode)) {
    last_refusal_ = DosPrefix(part_count_) + " (" + path_ + ") is " + KindName(info.mode) +
                    ", no regular file: not opened";
    return kFileNotFound;
  }
  NoteFile(path_, &info);
  if (MayRead(info, fs_->EffectiveUser(), fs_->EffectiveGroup())) return 0;
  // The bits say no: the host is asked, through a handle first.
  const int handle = fs_->OpenAt(dir, name, O_PATH | O_CLOEXEC);
  if (handle < 0) return handle == -ENOENT ? kFileNotFound : FailureForError(-handle, Access::kRead);
  const int fd = OpenThroughHandle(handle, O_RDONLY | O_CLOEXEC | O_NONBLOCK, true, &failure);
  if (fd >= 0) fs_->Close(fd);
  return failure;
}

int DosDrives::OpenThroughHandle(int handle, int flags, bool probe, int* failure) {
  // Closes the handle and answers -1 with `number` as the failure.
  auto refuse = [&](int number) {
    fs_->Close(handle);
    *failure = number;
    return -1;
  };
  FileInfo stat;
  if (int answer = fs_->FileStat(handle, &stat); answer < 0) {
    return refuse(FailureForError(-answer, Access::kRead));
  }
  if (S_ISDIR(stat.mode)) return refuse(kPathFileAccessError);
  if (!S_ISREG(stat.mode)) {
    // A FIFO, socket or device is never opened: nothing on it is a DOS file.
    last_refusal_ = DosPrefix(part_count_) + " (" + path_ + ") is " + KindName(stat.mode) +
                    ", no regular file: not opened";
    return refuse(probe ? kFileNotFound : kPathFileAccessError);
  }
  NoteFile(path_, &stat);
  if (flags == O_PATH) {
    // The probe: a file the permission bits let this user read is there;
    // of any other the host is asked by opening it.
    if (!MayRead(stat, fs_->EffectiveUser(), fs_->EffectiveGroup())) {
      const int fd = fs_->Reopen(handle, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) return refuse(FailureForError(-fd, Access::kRead));
      fs_->Close(fd);
    }
    return handle;
  }
  const int fd = fs_->Reopen(handle, flags);
  fs_->Close(handle);
  if (fd < 0) {
    *failure = FailureForError(-fd, Access::kRead);
    return -1;
  }
  return fd;
}

std::optional<std::string> DosDrives::HostDirectory(std::string_view dos_prefix) {
  std::string_view name = TrimTrailingBlanks(dos_prefix);
  if (name.empty()) name = ".";
  if (Parse(name) != 0) return std::nullopt;
  Found found;
  if (Walk(Access::kRead, -1, &found) != 0 || !found.exists || found.type != DT_DIR) {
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
    Directory* known = FindDirectory(*host[k]);
    if (known != nullptr && known->identified) {
      info[k].device = known->device;
      info[k].inode = known->inode;
      continue;
    }
    const int handle = handles_.Of(*host[k]);
    if (handle < 0 || fs_->FileStat(handle, &info[k]) != 0) return false;
  }
  return info[0].device == info[1].device && info[0].inode == info[1].inode;
}

void DosDrives::ForgetListings() {
  directories_.clear();
  ++generation_;
  files_.clear();
  links_.clear();
  for (const std::string& directory : start_chain_) NoteDirectory(directory);
}

std::optional<std::string> DosDrives::Root(int drive) const {
  if (drive < 1 || drive > kDriveCount || roots_[drive].path.empty()) return std::nullopt;
  return roots_[drive].path;
}

DosDrives::Directory* DosDrives::FindDirectory(std::string_view path) {
  auto known = directories_.find(path);
  return known == directories_.end() ? nullptr : &known->second;
}

DosDrives::Directory& DosDrives::NoteDirectory(std::string_view path) {
  auto known = directories_.find(path);
  if (known == directories_.end()) {
    known = directories_.emplace(std::string(path), Directory{}).first;
    ++generation_;  // a root's directory looked up before may be this one
  }
  return known->second;
}

int DosDrives::ListHere(Directory** directory) {
  const int fd = fs_->OpenNoLinks(path_, kListFlags);
  if (fd == -ENOENT || fd == -ENOTDIR || fd == -ELOOP) return -fd;
  // A directory that cannot be listed offers no other spellings.
  *directory = &NoteDirectory(path_);
  ReadListing(fd, path_, **directory);
  return 0;
}

void DosDrives::ReadListing(int fd, std::string_view path, Directory& directory) {
  std::vector<DirEntry> listing;
  if (fd >= 0) {
    fs_->ListDirectory(fd, &listing);
    // Kept as the directory's handle: the names just listed are judged
    // through it.
    handles_.Keep(path, fd);
  }
  StoreListing(listing, directory);
}

int DosDrives::StatIn(std::string_view path, FileInfo* info) {
  const int dir = handles_.Of(ParentPath(path));
  if (dir < 0) return dir;
  return fs_->StatAt(dir, std::string(LastName(path)), info);
}

int DosDrives::ReadLinkIn(std::string_view path, std::string* target) {
  const int dir = handles_.Of(ParentPath(path));
  if (dir < 0) return dir;
  return fs_->ReadLinkAt(dir, std::string(LastName(path)), target);
}

int DosDrives::DirectoryHandle(const HostName& host) { return handles_.Of(host.directory); }

std::string DosDrives::LeavesDrive(const LinkAnswer& answer) const {
  // Links on a drive other than the board's own (a CD, an image) stay on it:
  // a disc can carry any link, root's too.
  if (drive_ == kDriveC || answer.error != 0) return {};
  const std::string& root = roots_[drive_].path;
  if (Below(answer.destination, root)) return {};
  return " is a link to " + answer.destination + " outside drive " + DriveLetter(drive_) + ": (" +
         root + "): not followed";
}

void DosDrives::StoreListing(const std::vector<DirEntry>& listing, Directory& directory) {
  directory.names.clear();
  directory.entries.clear();
  directory.dos_names.reset();
  directory.dos_order.clear();
  std::size_t bytes = 0;
  for (const DirEntry& entry : listing) bytes += entry.name.size();
  directory.names.reserve(bytes);
  directory.entries.reserve(listing.size());
  for (const DirEntry& entry : listing) {
    directory.entries.push_back(Entry{static_cast<uint32_t>(directory.names.size()),
                                      static_cast<uint32_t>(entry.name.size()), entry.type});
    directory.names += entry.name;
  }
  const std::string& names = directory.names;
  auto name = [&](const Entry& e) { return std::string_view(names).substr(e.offset, e.length); };
  std::sort(directory.entries.begin(), directory.entries.end(), [&](const Entry& a, const Entry& b) {
    const int folded = CompareFolded(name(a), name(b));
    return folded != 0 ? folded < 0 : name(a) < name(b);
  });
  directory.listed = true;
}

void DosDrives::NoteFile(std::string_view path, const FileInfo* info) {
  auto known = files_.find(path);
  if (known == files_.end()) known = files_.emplace(std::string(path), FileFacts{}).first;
  if (info != nullptr) known->second.info = *info;
}

void DosDrives::NoteWritable(std::string_view path) {
  if (auto known = files_.find(path); known != files_.end()) known->second.writable = true;
}

bool DosDrives::ListedNames(std::string_view directory, std::string_view prefix,
                            std::vector<DirEntry>* names) const {
  auto known = directories_.find(directory);
  if (known == directories_.end() || !known->second.listed) return false;
  const Directory& listed = known->second;
  for (const Entry& entry : listed.entries) {
    const std::string_view name = NameOf(listed, entry);
    if (name.substr(0, prefix.size()) == prefix) names->push_back(DirEntry{std::string(name), entry.type});
  }
  return true;
}

void DosDrives::KeepListing(std::string_view directory, std::vector<DirEntry> entries) {
  StoreListing(entries, NoteDirectory(directory));
}

std::string_view DosDrives::NameOf(const Directory& directory, const Entry& entry) {
  return std::string_view(directory.names).substr(entry.offset, entry.length);
}

DosDrives::Entry* DosDrives::Match(Directory& directory, std::string_view wanted) {
  std::vector<Entry>& entries = directory.entries;
  auto first = std::lower_bound(entries.begin(), entries.end(), wanted,
                                [&](const Entry& entry, std::string_view name) {
                                  return CompareFolded(NameOf(directory, entry), name) < 0;
                                });
  Entry* match = nullptr;
  for (auto it = first; it != entries.end() && CompareFolded(NameOf(directory, *it), wanted) == 0;
       ++it) {
    if (NameOf(directory, *it) == wanted) return &*it;
    if (match == nullptr) match = &*it;  // the first in byte order
  }
  return match;
}

DosDrives::Entry* DosDrives::MatchDosForm(Directory& directory, std::string_view typed, bool* nul) {
  if (!directory.dos_names) {
    // The listing in the host's order, as the names are stored, since the
    // aliases' numbers follow it.
    std::vector<uint32_t>& order = directory.dos_order;
    order.resize(directory.entries.size());
    for (uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      return directory.entries[a].offset < directory.entries[b].offset;
    });
    std::vector<DirEntry> listing;
    listing.reserve(order.size());
    for (uint32_t k : order) listing.push_back({std::string(NameOf(directory, directory.entries[k])), directory.entries[k].type});
    directory.dos_names = std::make_unique<DosDirectoryNames>(std::move(listing));
  }
  const DosNameMatch match = directory.dos_names->Find(typed);
  *nul = match.kind == DosNameMatch::kNul;
  if (match.kind != DosNameMatch::kEntry) return nullptr;
  return &directory.entries[directory.dos_order[match.index]];
}

const DosDrives::LinkAnswer& DosDrives::FollowLink(const std::string& link, int64_t owner,
                                                   uint64_t links, int depth) {
  if (auto known = links_.find(link); known != links_.end()) return known->second;
  LinkAnswer answer;
  auto keep = [&]() -> const LinkAnswer& {
    return links_.insert_or_assign(link, std::move(answer)).first->second;
  };
  if (depth > kMaxLinks) {
    answer.error = ELOOP;
    return keep();
  }
  if (owner < 0 || links == 0) {
    // The link itself, asked through its directory's handle.
    FileInfo info;
    if (int result = StatIn(link, &info); result < 0) {
      answer.error = -result;
      return keep();
    }
    owner = info.owner;
    links = info.links;
  }
  if (links > 1) {
    // Its text is not even read: see JudgeLink.
    answer.refused = true;
    answer.refusal = " is a link with " + std::to_string(links) + " names (hard links), owned by uid " +
                     std::to_string(owner) + ": not followed";
    return keep();
  }
  std::string text;
  if (int result = ReadLinkIn(link, &text); result < 0 || text.empty()) {
    answer.error = result < 0 ? -result : ENOENT;
    return keep();
  }
  if (int error = WalkLinkText(link, text, depth, &answer); error != 0 || answer.refused) {
    answer.error = error;
    return keep();
  }
  answer.refusal = JudgeLink(answer, owner, links);
  answer.refused = !answer.refusal.empty();
  return keep();
}

int DosDrives::WalkLinkText(const std::string& link, const std::string& text, int depth,
                            LinkAnswer* answer) {
  // The link's text, walked part by part from its directory (canonical), each
  // link in it followed under the same policy, each part asked through the
  // handle of the directory before it.
  std::string& destination = answer->destination;
  if (text.front() != '/') destination = link.substr(0, DirectorySize(link));
  if (destination == "/") destination.clear();
  answer->type = DT_DIR;
  std::vector<std::string> parts;
  SplitInto(text, parts);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const std::string& part = parts[k];
    const bool last = k + 1 == parts.size();
    if (part == ".") continue;
    if (part == "..") {
      destination.erase(std::min(destination.size(), destination.rfind('/')));
      continue;
    }
    std::string next = destination + "/" + part;
    if (!last && FindDirectory(next) != nullptr) {
      destination = std::move(next);
      answer->type = DT_DIR;
      continue;
    }
    FileInfo info;
    if (int result = StatIn(next, &info); result < 0) {
      if (result == -ENOENT && last) {
        destination = std::move(next);  // a dangling link: the name it would make
        answer->type = 0;
        answer->owner = -1;
        return 0;
      }
      return -result;
    }
    answer->owner = info.owner;
    if (S_ISLNK(info.mode)) {
      const LinkAnswer& inner = FollowLink(next, info.owner, info.links, depth + 1);
      if (inner.refused) {
        answer->refusal = " leads to " + next + ", which" + inner.refusal;
        answer->refused = true;
        return 0;
      }
      if (inner.error != 0) return inner.error;
      if (!inner.type && !last) return ENOENT;
      destination = inner.destination;
      answer->type = inner.type;
      answer->owner = inner.owner;
      continue;
    }
    answer->type = TypeOf(info.mode);
    if (answer->type == DT_DIR) NoteDirectory(next);
    if (answer->type == DT_REG) NoteFile(next, &info);
    destination = std::move(next);
    if (!last && answer->type != DT_DIR) return ENOTDIR;
  }
  if (destination.empty()) destination = "/";
  return 0;
}

std::string DosDrives::JudgeLink(const LinkAnswer& answer, int64_t owner, uint64_t links) const {
  // The rule (dos_drives.h): the running user's own link, root's, or one
  // whose owner owns what it leads to, so that a user's link leads only to
  // that user's own files. A link with more names than one may be another
  // user's hard link to it, whose text leads elsewhere from where it now
  // stands: never followed (FollowLink refuses it before reading its text).
  if (links > 1) return " is a link with more than one name: not followed";  // refused before, as a rule
  const auto self = static_cast<int64_t>(fs_->EffectiveUser());
  if (owner == self || owner == 0 || (answer.owner >= 0 && answer.owner == owner)) return {};
  return " is a link to " + answer.destination + ", owned by uid " + std::to_string(owner) +
         (answer.owner >= 0 ? " (what it leads to by uid " + std::to_string(answer.owner) + ")" : "") +
         ": not followed";
}

bool DosDrives::CanonicalRoot(int drive) {
  DriveRoot& root = roots_[drive];
  if (root.canonical) return false;
  root.canonical = true;
  int error = 0;
  std::optional<std::string> real = RealPath(*fs_, root.path, canonical_, &error);
  if (!real) {
    root.error = error;  // missing: every lookup on the drive fails as at its root
    return true;
  }
  if (*real == root.path) return false;
  root.path = std::move(*real);
  ++generation_;
  return true;
}

}  // namespace cord
