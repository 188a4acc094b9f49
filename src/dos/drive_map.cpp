// SPDX-License-Identifier: MIT
// The drive map of the start directory and the parsing of DOS names.
#include "dos/drive_map.h"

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
#include "dos/dos_short_names.h"
#include "dos/host_errors.h"
#include "dos/host_paths.h"
#include "dos/link_rule.h"

namespace cord {
using namespace host_paths;
namespace {

// The longest absolute DOS form a name may have.
constexpr std::size_t kMaxDosPath = 129;

// Characters DOS refuses in a name (besides control characters and colons).
constexpr std::string_view kRefused = "\"+,;<=>[]|";

// What each byte is to a name past its drive, as a table: part of a name, a
// separator, or refused (control characters, kRefused, and a colon anywhere
// but after the drive letter).
enum ByteKind : unsigned char { kNameByte, kSeparator, kRefusedByte };
struct ByteKinds {
  ByteKind kind[256] = {};
  constexpr ByteKinds() {
    for (int c = 0; c < 32; ++c) kind[c] = kRefusedByte;
    for (char c : kRefused) kind[static_cast<unsigned char>(c)] = kRefusedByte;
    kind[static_cast<unsigned char>(':')] = kRefusedByte;
    kind[static_cast<unsigned char>('\\')] = kSeparator;
    kind[static_cast<unsigned char>('/')] = kSeparator;
  }
};
constexpr ByteKinds kByteKinds;

// Makes `path` the answer of a name that fails with `failure`: no parts.
void Unparsed(DosPath& path, int failure) {
  path.failure = failure;
  path.count = 0;
}

// How the links on the way to a drive's root are judged: every one but the
// map's own entry (`trusted`) under the link rule, the first refused one
// named in `refusal`.
struct WayJudge {
  std::string trusted;
  std::string refusal;
};

// Why the link `name` of canonical folder `folder`, whose text is `text`,
// is not followed on the way to a drive's root; empty when it is.
std::string RefusedOnTheWay(HostFs& fs, const std::string& folder, const std::string& name,
                            const std::string& text) {
  const int dir = fs.OpenNoLinks(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return " cannot be judged: " + std::string(std::strerror(-dir));
  FileInfo folder_info;
  FileInfo link;
  const int asked = fs.FileStat(dir, &folder_info) < 0 ? -1 : fs.StatAt(dir, name, &link);
  fs.Close(dir);
  if (asked < 0) return " cannot be judged";
  LinkFacts facts;
  facts.follower = fs.EffectiveUser();
  facts.folder_owner = folder_info.owner;
  facts.folder_mode = folder_info.mode & 07777;
  facts.link_owner = link.owner;
  facts.link_names = link.links;
  FileInfo target;
  const std::string path = (folder == "/" ? "" : folder) + "/" + name;
  if (fs.Stat(path, &target) == 0) facts.target_owner = target.owner;
  return LinkRefusal(JudgeLink(facts), facts, text);
}

// The canonical host path, as realpath(3) gives it, or nothing (with the
// host's error in `error`) when some part of it is missing. `known` holds
// canonical paths that are no links; their readlink is skipped and every such
// path met is added, so the drive roots, which share most of their paths,
// cost a call or two each. Only trusted paths (the start directory and the
// drive map's roots) are made canonical so: every link on the way is followed,
// unless `judge` is given (a drive's root), which follows each but the map's
// entry only as the link rule says.
std::optional<std::string> RealPath(HostFs& fs, const std::string& path,
                                    std::set<std::string>& known, int* error,
                                    WayJudge* judge = nullptr) {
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
    if (judge != nullptr && next != judge->trusted) {
      std::string why = RefusedOnTheWay(fs, result.empty() ? "/" : result, part, text);
      if (!why.empty()) {
        judge->refusal = next + why;
        *error = ENOENT;  // leads nowhere
        return std::nullopt;
      }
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

}  // namespace

std::optional<DriveMap> DriveMap::Read(HostFs& fs, const std::string& start_directory,
                                       std::string* error, bool start_is_canonical,
                                       const AnchorReading* reading) {
  DriveMap map(fs);
  int host_error = 0;
  std::optional<std::string> start;
  if (start_is_canonical && PlainAbsolute(start_directory)) {
    start = start_directory;
    for (std::size_t slash = start->find('/', 1); slash != std::string::npos;
         slash = start->find('/', slash + 1)) {
      map.canonical_.insert(start->substr(0, slash));
    }
    map.canonical_.insert(*start);
  } else {
    start = RealPath(fs, start_directory, map.canonical_, &host_error);
  }
  if (!start) {
    *error = "ERROR: cannot open the start directory " + start_directory + ": " +
             std::strerror(host_error);
    return std::nullopt;
  }
  if (!map.ReadEntries(Join(*start, "dosdevices"), reading, error)) return std::nullopt;
  if (!map.SettleDriveC(*start, start_directory, error)) return std::nullopt;
  return map;
}

bool DriveMap::ReadEntries(const std::string& map_folder, const AnchorReading* reading,
                           std::string* error) {
  std::vector<DirEntry> listing;
  int folder = reading != nullptr ? reading->map_fd
                                  : fs_->Open(map_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    if (folder == -ENOENT || folder == -ENOTDIR) return true;  // no map: C: alone
    *error = "ERROR: cannot read the drive map " + map_folder + ": " + std::strerror(-folder);
    return false;
  }
  // A folder opened here is closed at the end; the check's stays its own.
  struct Closer {
    HostFs* fs;
    int fd;
    ~Closer() {
      if (fd >= 0) fs->Close(fd);
    }
  } closer{fs_, reading != nullptr ? -1 : folder};
  if (reading != nullptr) {
    listing = reading->map_names;
  } else {
    fs_->ListDirectory(folder, &listing);
  }
  std::vector<DirEntry> entries;
  for (DirEntry& entry : listing) {
    std::string_view name = entry.name;
    if (name.size() == 2 && IsLetter(name[0]) && name[1] == ':')
      entries.push_back(std::move(entry));
  }
  // With both spellings of one letter present, the first in byte order counts.
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  int host_error = 0;
  for (const DirEntry& entry : entries) {
    DriveRoot& root = roots_[DriveNumber(entry.name[0])];
    if (!root.path.empty()) continue;
    const std::string path = Join(map_folder, entry.name);
    root.path = path;  // a directory in the map, or what is no link
    if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) continue;
    std::string text;
    // Each link read through the folder's handle, the one its entries were judged by.
    if (fs_->ReadLinkAt(folder, entry.name, &text) < 0) continue;
    if (PlainAbsolute(text)) {
      // Taken as it reads; the first lookup that meets a link in it makes
      // it canonical (dos_drives.h), so most roots cost this one call.
      root.path = text;
      continue;
    }
    WayJudge judge{path, {}};
    std::optional<std::string> real = RealPath(*fs_, path, canonical_, &host_error, &judge);
    root.path = real ? *real : LexicalTarget(*fs_, path, map_folder);
    root.canonical = real.has_value();
    if (!judge.refusal.empty()) Refuse(root, std::move(judge.refusal));
  }
  return true;
}

bool DriveMap::SettleDriveC(const std::string& start, const std::string& start_directory,
                            std::string* error) {
  DriveRoot& c_root = roots_[kDriveC];
  if (c_root.path.empty()) {
    c_root.path = start;
    c_root.canonical = true;
  }
  // A root the canonical start directory lies below is canonical itself.
  std::optional<std::vector<std::string>> below;
  if (PlainAbsolute(c_root.path)) below = ComponentsBelow(c_root.path, start);
  if (!below) {
    int host_error = 0;
    WayJudge judge;
    std::optional<std::string> real_root =
        RealPath(*fs_, c_root.path, canonical_, &host_error, &judge);
    if (!judge.refusal.empty()) {
      *error = "ERROR: the way to drive C: (" + c_root.path +
               ") holds a link not followed: " + judge.refusal;
      return false;
    }
    if (!real_root) {
      *error = "ERROR: the c: entry of dosdevices leads to " + c_root.path +
               (host_error == ENOENT
                    ? std::string(", which does not exist")
                    : ", which cannot be opened: " + std::string(std::strerror(host_error)));
      return false;
    }
    below = ComponentsBelow(*real_root, start);
    if (below) c_root.path = *real_root;
  }
  if (!below) {
    *error = "ERROR: the start directory " + start_directory + " lies outside drive C: (" +
             c_root.path + ") of dosdevices";
    return false;
  }
  c_root.canonical = true;
  c_cwd_ = std::move(*below);
  // The start directory and the directories above it on C: exist.
  std::string chain = c_root.path;
  start_chain_.push_back(chain);
  for (const std::string& part : c_cwd_) {
    Append(chain, part);
    start_chain_.push_back(chain);
  }
  return true;
}

DosPath DriveMap::Parse(std::string_view dos_name) const {
  // One pass over the bytes checks them and cuts the parts: a probe parses a
  // name every time, so nothing here allocates or calls out per byte. A
  // refused byte fails before a drive without an entry, and that before a
  // name too long.
  DosPath path;
  const std::string_view name = TrimTrailingBlanks(dos_name);
  std::size_t begin = 0;
  path.drive = kDriveC;
  if (name.size() >= 2 && name[1] == ':' && IsLetter(name[0])) {
    path.drive = DriveNumber(name[0]);
    begin = 2;
  }
  // The absolute component list, with "." and ".." applied as DOS does.
  const bool absolute =
      begin < name.size() && kByteKinds.kind[static_cast<unsigned char>(name[begin])] == kSeparator;
  bool too_many = false;
  // The absolute form's length: "C:" and each part with the "\" before it
  // ("C:\" when there is none).
  std::size_t length = 2;
  if (!absolute && path.drive == kDriveC) {
    too_many = c_cwd_.size() > kMaxDosParts;
    if (!too_many) {
      for (const std::string& part : c_cwd_) {
        path.Add(part);
        length += part.size() + 1;
      }
    }
  }
  const std::size_t n = name.size();
  const auto kind = [&](std::size_t i) {
    return kByteKinds.kind[static_cast<unsigned char>(name[i])];
  };
  for (std::size_t i = begin;; ++i) {
    // A name's bytes four at a time, then one by one to the end of the part.
    while (i + 4 <= n && (kind(i) | kind(i + 1) | kind(i + 2) | kind(i + 3)) == kNameByte) i += 4;
    while (i < n && kind(i) == kNameByte) ++i;
    if (i < n && kind(i) == kRefusedByte) {
      Unparsed(path, kBadFileName);
      path.drive = 0;
      return path;
    }
    const std::string_view part = TrimTrailingBlanks(name.substr(begin, i - begin));
    // Only a part that begins with a dot or a blank can be dots only.
    const int dots = !part.empty() && (part[0] == '.' || part[0] == ' ') ? DotsPart(part) : 0;
    if (dots == 2) {  // `...` is `..` (dos_short_names.h)
      if (path.count > 0) length -= path.part(--path.count).size() + 1;
    } else if (!part.empty() && dots != 1) {
      if (path.count == kMaxDosParts) {
        too_many = true;
      } else {
        path.Add(part);
        length += part.size() + 1;
      }
    }
    if (i >= name.size()) break;
    begin = i + 1;
  }
  if (name.empty()) {
    Unparsed(path, kBadFileName);
    path.drive = 0;
    return path;
  }
  if (roots_[path.drive].path.empty() || too_many) {
    Unparsed(path, roots_[path.drive].path.empty() ? kDeviceUnavailable : kBadFileName);
    return path;
  }
  path.failure = length + (path.count == 0 ? 1 : 0) > kMaxDosPath ? kBadFileName : 0;
  return path;
}

std::string DosPath::Prefix(std::size_t n) const {
  std::string dos(1, DriveLetter(drive));
  dos += ":\\";
  for (std::size_t i = 0; i < n && i < count; ++i) {
    if (i > 0) dos += '\\';
    for (char c : part(i)) dos += Upper(c);
  }
  return dos;
}

bool DriveMap::MakeCanonical(int drive) {
  DriveRoot& root = roots_[drive];
  if (root.canonical) return false;
  root.canonical = true;
  int error = 0;
  WayJudge judge;
  std::optional<std::string> real = RealPath(*fs_, root.path, canonical_, &error, &judge);
  if (!judge.refusal.empty()) {
    Refuse(root, std::move(judge.refusal));
    return true;
  }
  if (!real) {
    root.error = error;  // missing: every lookup on the drive fails as at its root
    return true;
  }
  if (*real == root.path) return false;
  root.path = std::move(*real);
  return true;
}

void DriveMap::Refuse(DriveRoot& root, std::string refusal) {
  // Its disc counts as absent, and nothing is looked up on the way.
  root.refusal = std::move(refusal);
  root.error = ENOENT;
  root.canonical = true;
}

std::string DriveMap::Kind(int drive) const {
  if (drive < 1 || drive > kDriveCount) return {};
  const DriveRoot& root = roots_[drive];
  if (root.path.empty()) return "no entry in dosdevices";
  if (!root.image_note.empty()) return root.image_note;
  if (!root.refusal.empty()) return "leads nowhere: " + root.refusal;
  if (root.error == ENOENT) return "missing";
  if (root.error != 0) return std::strerror(root.error);
  return "directory";
}

}  // namespace cord
