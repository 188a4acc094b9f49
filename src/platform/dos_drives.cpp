// The DOS drive layer: reading the drive map of the start directory and
// turning DOS names into host paths that stay inside their drive's root.
#include "platform/dos_drives.h"

#include <dirent.h>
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

// The canonical host path, or nothing when some part of it is missing.
std::optional<std::string> RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string result(real);
  std::free(real);
  return result;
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
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (!part.empty()) parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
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
// no medium reads as 53 and writes as 71.
[[noreturn]] void FailRoot(int error, Access access) {
  if (error == ENOENT || error == ENOTDIR || error == ENOMEDIUM || error == ELOOP) {
    Fail(access == Access::kRead ? kFileNotFound : kDiskNotReady);
  }
  Fail(FailureForErrno(error, access));
}

}  // namespace

std::optional<DosDrives> DosDrives::Open(const std::string& start_directory, std::string* error) {
  std::optional<std::string> start = RealPath(start_directory);
  if (!start) {
    *error = "ERROR: cannot open the start directory " + start_directory + ": " +
             std::strerror(errno);
    return std::nullopt;
  }
  DosDrives drives;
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
      std::optional<std::string> real = RealPath(entry);
      root = real ? *real : LexicalTarget(entry, map_folder);
    }
  } else if (errno != ENOENT && errno != ENOTDIR) {
    *error = "ERROR: cannot read the drive map " + map_folder + ": " + std::strerror(errno);
    return std::nullopt;
  }

  std::string& c_root = drives.roots_[3];
  if (c_root.empty()) c_root = *start;
  std::optional<std::string> real_root = RealPath(c_root);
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
  std::string_view name = TrimTrailingBlanks(dos_name);
  if (name.empty()) Fail(kBadFileName);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (static_cast<unsigned char>(c) < 32 || kRefused.find(c) != std::string_view::npos) {
      Fail(kBadFileName);
    }
    if (c == ':' && !(i == 1 && IsLetter(name[0]))) Fail(kBadFileName);
  }

  int drive = 3;
  if (name.size() >= 2 && name[1] == ':') {
    drive = Upper(name[0]) - 'A' + 1;
    name.remove_prefix(2);
  }
  if (roots_[drive].empty()) Fail(kDeviceUnavailable);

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

  HostName host;
  host.dos_path = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) host.dos_path += '\\';
    for (char c : parts[i]) host.dos_path += Upper(c);
  }
  if (host.dos_path.size() > kMaxDosPath) Fail(kBadFileName);

  const std::string& root = roots_[drive];
  if (parts.empty()) {
    struct stat info;
    if (stat(root.c_str(), &info) != 0) FailRoot(errno, access);
    if (!S_ISDIR(info.st_mode)) FailRoot(ENOTDIR, access);
    host.path = host.directory = root;
    host.exists = true;
    return host;
  }

  // The common case: every component spelled as on the host.
  std::string directory = root;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) directory = Join(directory, parts[i]);
  std::string exact = Join(directory, parts.back());
  struct stat info;
  if (lstat(exact.c_str(), &info) == 0) {
    host.path = std::move(exact);
    host.directory = std::move(directory);
    host.exists = true;
    return host;
  }
  if (errno != ENOENT && errno != ENOTDIR) Fail(FailureForErrno(errno, access));

  // Otherwise each component is looked up in its directory's listing.
  if (stat(root.c_str(), &info) != 0) FailRoot(errno, access);
  if (!S_ISDIR(info.st_mode)) FailRoot(ENOTDIR, access);
  directory = root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string* match = Match(Listing(directory), parts[i]);
    const bool last = i + 1 == parts.size();
    if (last) {
      host.path = Join(directory, match != nullptr ? *match : parts[i]);
      host.directory = std::move(directory);
      host.exists = match != nullptr;
      return host;
    }
    if (match == nullptr) Fail(kPathNotFound);
    std::string next = Join(directory, *match);
    if (stat(next.c_str(), &info) != 0) {
      if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) Fail(kPathNotFound);
      Fail(FailureForErrno(errno, access));
    }
    if (!S_ISDIR(info.st_mode)) Fail(kPathNotFound);
    directory = std::move(next);
  }
  return host;  // not reached: the loop returns at the last component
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
    std::optional<std::string> real = RealPath(host.path);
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

const std::vector<std::string>& DosDrives::Listing(const std::string& host_directory) {
  auto known = listings_.find(host_directory);
  if (known != listings_.end()) return known->second;
  // A directory that cannot be listed offers no other spellings.
  std::vector<std::string> names;
  if (DIR* folder = opendir(host_directory.c_str())) {
    while (dirent* entry = readdir(folder)) {
      std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(folder);
  }
  std::sort(names.begin(), names.end());
  return listings_.emplace(host_directory, std::move(names)).first->second;
}

}  // namespace cord
