// The DOS drive layer: reading the drive map of the start directory and
// turning DOS names into host paths that stay inside their drive's root.
#include "platform/dos_drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/drive_letter.h"
#include "base/failure.h"
#include "platform/host_errors.h"

namespace cord {
namespace {

// The current drive, whose current directory is the start directory.
constexpr int kDriveC = DriveNumber('C');

// The longest absolute DOS form a name may have.
constexpr std::size_t kMaxDosPath = 129;

// Characters DOS refuses in a name (besides control characters and colons).
constexpr std::string_view kRefused = "\"+,;<=>[]|";

// ASCII upper case, as DOS folds names.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Equal apart from the case of ASCII letters.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The host path of `name` inside directory `dir`.
std::string Join(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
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
// cost a call or two each.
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

// The components of canonical `path` below canonical `root`, or nothing when
// the path lies outside it.
std::optional<std::vector<std::string>> ComponentsBelow(const std::string& root,
                                                        const std::string& path) {
  std::string_view rest = path;
  if (root != "/") {
    if (rest.substr(0, root.size()) != root) return std::nullopt;
    rest.remove_prefix(root.size());
    if (!rest.empty() && rest.front() != '/') return std::nullopt;
  }
  std::vector<std::string> parts;
  SplitInto(rest, parts);
  return parts;
}

// The listed name that `wanted` names: the exact spelling, else the first
// case-insensitive match in byte order (the listing is sorted).
const std::string* Match(const std::vector<std::string>& names, const std::string& wanted) {
  auto exact = std::lower_bound(names.begin(), names.end(), wanted);
  if (exact != names.end() && *exact == wanted) return &*exact;
  for (const std::string& name : names) {
    if (SameIgnoringCase(name, wanted)) return &name;
  }
  return nullptr;
}

// The failure of a drive root that cannot be used (host_errors.cpp).
int RootFailure(int error, Access access) {
  return FailureForError(error, access, HostPlace::kDriveRoot);
}

}  // namespace

std::optional<DosDrives> DosDrives::Open(HostFs& fs, const std::string& start_directory,
                                         std::string* error) {
  DosDrives drives(fs);
  int host_error = 0;
  std::optional<std::string> start = RealPath(fs, start_directory, drives.canonical_, &host_error);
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
    std::vector<std::string> entries;
    for (const DirEntry& entry : listing) {
      std::string_view name = entry.name;
      if (name.size() == 2 && IsLetter(name[0]) && name[1] == ':') entries.emplace_back(name);
    }
    // With both spellings of one letter present, the first in byte order counts.
    std::sort(entries.begin(), entries.end());
    for (const std::string& name : entries) {
      std::string& root = drives.roots_[DriveNumber(name[0])];
      if (!root.empty()) continue;
      const std::string entry = Join(map_folder, name);
      std::optional<std::string> real = RealPath(fs, entry, drives.canonical_, &host_error);
      root = real ? *real : LexicalTarget(fs, entry, map_folder);
    }
  } else if (folder != -ENOENT && folder != -ENOTDIR) {
    *error = "ERROR: cannot read the drive map " + map_folder + ": " + std::strerror(-folder);
    return std::nullopt;
  }

  std::string& c_root = drives.roots_[kDriveC];
  if (c_root.empty()) c_root = *start;
  std::optional<std::string> real_root = RealPath(fs, c_root, drives.canonical_, &host_error);
  std::optional<std::vector<std::string>> below;
  if (real_root) below = ComponentsBelow(*real_root, *start);
  if (!below) {
    *error = "ERROR: the start directory " + start_directory + " lies outside drive C: (" +
             c_root + ") of dosdevices";
    return std::nullopt;
  }
  drives.c_cwd_ = std::move(*below);
  return drives;
}

HostName DosDrives::Resolve(std::string_view dos_name, Access access) {
  HostName host;
  ExactTry lstat_only;
  if (int failure = Lookup(dos_name, access, &host, &lstat_only)) Fail(failure);
  return host;
}

int DosDrives::OpenExisting(std::string_view dos_name, int flags, int* failure) {
  HostName host;
  ExactTry exact_try{flags, -1};
  *failure = Lookup(dos_name, Access::kRead, &host, &exact_try);
  if (*failure != 0) return -1;
  if (exact_try.fd >= 0) return exact_try.fd;
  if (!host.exists) {
    *failure = kFileNotFound;
    return -1;
  }
  int fd = fs_->Open(host.path, flags);
  if (fd < 0) *failure = FailureForError(-fd, Access::kRead);
  return fd < 0 ? -1 : fd;
}

// Failures are returned, not thrown: a probe of a missing file, the common
// case on a drive, then costs no exception.
int DosDrives::Lookup(std::string_view dos_name, Access access, HostName* host_out,
                      ExactTry* exact_try) {
  std::string_view name = TrimTrailingBlanks(dos_name);
  if (name.empty()) return kBadFileName;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (static_cast<unsigned char>(c) < 32 || kRefused.find(c) != std::string_view::npos) {
      return kBadFileName;
    }
    if (c == ':' && !(i == 1 && IsLetter(name[0]))) return kBadFileName;
  }

  int drive = kDriveC;
  if (name.size() >= 2 && name[1] == ':') {
    drive = DriveNumber(name[0]);
    name.remove_prefix(2);
  }
  if (roots_[drive].empty()) return kDeviceUnavailable;

  // The absolute component list, with "." and ".." applied as DOS does.
  const bool absolute = !name.empty() && (name.front() == '\\' || name.front() == '/');
  std::vector<std::string> parts;
  if (!absolute && drive == kDriveC) parts = c_cwd_;
  while (!name.empty()) {
    std::size_t end = name.find_first_of("\\/");
    std::string_view part = TrimTrailingBlanks(name.substr(0, end));
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    if (end == std::string_view::npos) break;
    name.remove_prefix(end + 1);
  }

  HostName& host = *host_out;
  host.dos_path = std::string(1, DriveLetter(drive)) + ":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) host.dos_path += '\\';
    for (char c : parts[i]) host.dos_path += Upper(c);
  }
  if (host.dos_path.size() > kMaxDosPath) return kBadFileName;

  const std::string& root = roots_[drive];
  int error = 0;
  if (parts.empty()) {
    if (!IsDirectory(root, &error, /*to_be_listed=*/false)) return RootFailure(error, access);
    host.path = host.directory = root;
    host.exists = true;
    return 0;
  }

  // The common case: every component spelled as on the host. Opening it at
  // once (for a probe or a read) stands for the existence check. A directory
  // component missing from its directory's listing, kept for the run, rules
  // the exact spelling out without a system call: most probes on a drive ask
  // for a folder of another disc.
  std::string directory = root;
  bool ruled_out = false;
  bool listed = true;  // every directory so far has a listing kept
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (listed) {
      auto known = directories_.find(directory);
      listed = known != directories_.end() && known->second.listed;
      if (listed && !std::binary_search(known->second.names.begin(), known->second.names.end(),
                                        parts[i])) {
        ruled_out = true;
        break;
      }
    }
    directory = Join(directory, parts[i]);
  }
  std::string exact;
  if (ruled_out) {
    error = ENOENT;
  } else {
    exact = Join(directory, parts.back());
    if (exact_try->open_flags >= 0) {
      exact_try->fd = fs_->Open(exact, exact_try->open_flags);
      if (exact_try->fd < 0) {
        error = -exact_try->fd;
        exact_try->fd = -1;
      }
    } else {
      FileInfo info;
      if (int answer = fs_->LinkStat(exact, &info); answer < 0) error = -answer;
    }
  }
  if (error == 0) {
    host.path = std::move(exact);
    host.directory = std::move(directory);
    host.exists = true;
    return 0;
  }
  if (error != ENOENT && error != ENOTDIR) return FailureForError(error, access);

  // Otherwise each component is looked up in its directory's listing.
  if (!IsDirectory(root, &error, /*to_be_listed=*/true)) return RootFailure(error, access);
  directory = root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string* match = Match(Listing(directory), parts[i]);
    const bool last = i + 1 == parts.size();
    if (last) {
      host.path = Join(directory, match != nullptr ? *match : parts[i]);
      host.directory = std::move(directory);
      host.exists = match != nullptr;
      return 0;
    }
    if (match == nullptr) return kPathNotFound;
    std::string next = Join(directory, *match);
    if (!IsDirectory(next, &error, /*to_be_listed=*/true)) {
      return FailureForError(error, access, HostPlace::kDirectory);
    }
    directory = std::move(next);
  }
  return 0;  // not reached: the loop returns at the last component
}

std::optional<std::string> DosDrives::HostDirectory(std::string_view dos_prefix) {
  std::string name(TrimTrailingBlanks(dos_prefix));
  if (name.empty()) name = ".";
  try {
    HostName host = Resolve(name, Access::kRead);
    FileInfo info;
    if (!host.exists || fs_->Stat(host.path, &info) != 0 || !S_ISDIR(info.mode)) {
      return std::nullopt;
    }
    int error = 0;
    std::optional<std::string> real = RealPath(*fs_, host.path, canonical_, &error);
    if (real) return real;
    return host.path;
  } catch (const Failure&) {
    return std::nullopt;
  }
}

std::optional<std::string> DosDrives::Root(int drive) const {
  if (drive < 1 || drive > kDriveCount || roots_[drive].empty()) return std::nullopt;
  return roots_[drive];
}

bool DosDrives::IsDirectory(const std::string& path, int* error, bool to_be_listed) {
  if (directories_.count(path) != 0) return true;
  if (to_be_listed) {
    // Its listing is wanted next: a directory that opens as one is one, and
    // the stat is saved.
    int fd = fs_->Open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      ReadListing(fd, directories_[path]);
      return true;
    }
    if (fd == -ENOENT || fd == -ENOTDIR || fd == -ELOOP) {
      *error = -fd;
      return false;
    }
    // Refused, say for want of read permission: the stat decides.
  }
  FileInfo info;
  if (int answer = fs_->Stat(path, &info); answer < 0) {
    *error = -answer;
    return false;
  }
  if (!S_ISDIR(info.mode)) {
    *error = ENOTDIR;
    return false;
  }
  directories_.emplace(path, Directory{});
  return true;
}

const std::vector<std::string>& DosDrives::Listing(const std::string& host_directory) {
  Directory& known = directories_[host_directory];
  if (!known.listed) {
    // A directory that cannot be listed offers no other spellings.
    ReadListing(fs_->Open(host_directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK), known);
  }
  return known.names;
}

void DosDrives::ReadListing(int fd, Directory& directory) {
  std::vector<std::string>& names = directory.names;
  if (fd >= 0) {
    std::vector<DirEntry> entries;
    fs_->ListDirectory(fd, &entries);
    fs_->Close(fd);
    names.reserve(entries.size());
    for (DirEntry& entry : entries) names.push_back(std::move(entry.name));
  }
  std::sort(names.begin(), names.end());
  directory.listed = true;
}

}  // namespace cord
