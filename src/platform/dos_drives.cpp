// The DOS drive layer: reading the drive map of the start directory and
// turning DOS names into host paths that stay inside their drive's root.
#include "platform/dos_drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/failure.h"
#include "platform/dos_file.h"

namespace cord {
namespace {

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

// The canonical host path, as realpath(3) gives it, or nothing (with errno
// set) when some part of it is missing. `known` holds canonical paths that
// are no links; their readlink is skipped and every such path met is added,
// so the drive roots, which share most of their paths, cost a call or two each.
std::optional<std::string> RealPath(const std::string& path, std::set<std::string>& known) {
  if (path.empty()) {
    errno = ENOENT;
    return std::nullopt;
  }
  std::string result;  // canonical so far; empty for "/"
  if (path.front() != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return std::nullopt;
    result = cwd;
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
    char text[4096];
    ssize_t n = readlink(next.c_str(), text, sizeof text);
    if (n < 0) {
      if (errno != EINVAL) return std::nullopt;  // missing, or a file used as a directory
      known.insert(next);
      result = std::move(next);
      continue;
    }
    if (++links > kMaxLinks || static_cast<std::size_t>(n) >= sizeof text) {
      errno = ELOOP;
      return std::nullopt;
    }
    // The link's text takes its place, relative to the link's directory.
    std::vector<std::string> target;
    SplitInto(std::string_view(text, static_cast<std::size_t>(n)), target);
    pending.insert(pending.end(), target.rbegin(), target.rend());
    if (text[0] == '/') result.clear();
  }
  return result.empty() ? "/" : result;
}

// Where a drive map entry points when its target cannot be made canonical
// (a dangling link): the link text, taken relative to the map folder.
std::string LexicalTarget(const std::string& entry, const std::string& map_folder) {
  char text[4096];
  ssize_t n = readlink(entry.c_str(), text, sizeof text);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text) return entry;
  std::string target(text, static_cast<std::size_t>(n));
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

// The failure of a drive root that cannot be used: missing, no directory or
// no medium reads as 53 and writes as 71. systemd's automounter answers for
// an empty CD drive with ENODEV, which is no medium too.
int RootFailure(int error, Access access) {
  if (error == ENOENT || error == ENOTDIR || error == ENOMEDIUM || error == ELOOP ||
      error == ENODEV) {
    return access == Access::kRead ? kFileNotFound : kDiskNotReady;
  }
  return FailureForErrno(error, access);
}

}  // namespace

std::optional<DosDrives> DosDrives::Open(const std::string& start_directory, std::string* error) {
  DosDrives drives;
  std::optional<std::string> start = RealPath(start_directory, drives.canonical_);
  if (!start) {
    *error = "ERROR: cannot open the start directory " + start_directory + ": " +
             std::strerror(errno);
    return std::nullopt;
  }
  const std::string map_folder = Join(*start, "dosdevices");
  if (DIR* folder = opendir(map_folder.c_str())) {
    std::vector<std::string> entries;
    while (dirent* entry = readdir(folder)) {
      std::string_view name = entry->d_name;
      if (name.size() == 2 && IsLetter(name[0]) && name[1] == ':') entries.emplace_back(name);
    }
    closedir(folder);
    // With both spellings of one letter present, the first in byte order counts.
    std::sort(entries.begin(), entries.end());
    for (const std::string& name : entries) {
      std::string& root = drives.roots_[Upper(name[0]) - 'A' + 1];
      if (!root.empty()) continue;
      const std::string entry = Join(map_folder, name);
      std::optional<std::string> real = RealPath(entry, drives.canonical_);
      root = real ? *real : LexicalTarget(entry, map_folder);
    }
  } else if (errno != ENOENT && errno != ENOTDIR) {
    *error = "ERROR: cannot read the drive map " + map_folder + ": " + std::strerror(errno);
    return std::nullopt;
  }

  std::string& c_root = drives.roots_[3];
  if (c_root.empty()) c_root = *start;
  std::optional<std::string> real_root = RealPath(c_root, drives.canonical_);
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
  int fd = open(host.path.c_str(), flags);
  if (fd < 0) *failure = FailureForErrno(errno, Access::kRead);
  return fd;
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

  int drive = 3;
  if (name.size() >= 2 && name[1] == ':') {
    drive = Upper(name[0]) - 'A' + 1;
    name.remove_prefix(2);
  }
  if (roots_[drive].empty()) return kDeviceUnavailable;

  // The absolute component list, with "." and ".." applied as DOS does.
  const bool absolute = !name.empty() && (name.front() == '\\' || name.front() == '/');
  std::vector<std::string> parts;
  if (!absolute && drive == 3) parts = c_cwd_;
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
  host.dos_path = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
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
      exact_try->fd = open(exact.c_str(), exact_try->open_flags);
      if (exact_try->fd < 0) error = errno;
    } else {
      struct stat info;
      if (lstat(exact.c_str(), &info) != 0) error = errno;
    }
  }
  if (error == 0) {
    host.path = std::move(exact);
    host.directory = std::move(directory);
    host.exists = true;
    return 0;
  }
  if (error != ENOENT && error != ENOTDIR) return FailureForErrno(error, access);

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
      if (error == ENOENT || error == ENOTDIR || error == ELOOP) return kPathNotFound;
      return FailureForErrno(error, access);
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
    struct stat info;
    if (!host.exists || stat(host.path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return std::nullopt;
    }
    std::optional<std::string> real = RealPath(host.path, canonical_);
    if (real) return real;
    return host.path;
  } catch (const Failure&) {
    return std::nullopt;
  }
}

std::optional<std::string> DosDrives::Root(int drive) const {
  if (drive < 1 || drive > 26 || roots_[drive].empty()) return std::nullopt;
  return roots_[drive];
}

bool DosDrives::IsDirectory(const std::string& path, int* error, bool to_be_listed) {
  if (directories_.count(path) != 0) return true;
  if (to_be_listed) {
    // Its listing is wanted next: a directory that opens as one is one, and
    // the stat is saved.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      ReadListing(fd, directories_[path]);
      return true;
    }
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) {
      *error = errno;
      return false;
    }
    // Refused, say for want of read permission: the stat decides.
  }
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    *error = errno;
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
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
    ReadListing(open(host_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK), known);
  }
  return known.names;
}

void DosDrives::ReadListing(int fd, Directory& directory) {
  // Read with getdents64 directly: opendir would add an fstat to every listing.
  std::vector<std::string>& names = directory.names;
  if (fd >= 0) {
    alignas(dirent64) char buffer[32768];
    ssize_t n;
    while ((n = getdents64(fd, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
        at += entry->d_reclen;
      }
    }
    close(fd);
  }
  std::sort(names.begin(), names.end());
  directory.listed = true;
}

}  // namespace cord
