// SPDX-License-Identifier: MIT
#include "dos/trust_anchor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "base/report_text.h"
#include "base/text_rules.h"
#include "platform/user_names.h"

namespace cord {
namespace {

// The names of the start directory that are anchors: the map folder as it
// is spelled, the two files as DOS finds them, in any case.
bool IsAnchorName(std::string_view name) {
  if (name == "dosdevices") return true;
  const std::string upper = UpperCase(name);
  return upper == "CORDVANE.CFG" || upper == "DRIVES.CFG";
}

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

class AnchorCheck {
 public:
  explicit AnchorCheck(HostFs& fs) : fs_(fs), user_(fs.EffectiveUser()) {}

  // Judges the directory `path` as lstat shows it, asked by path (the
  // directories above it judged already); `shown` receives what it showed.
  bool JudgeByPath(const std::string& path, FileInfo* shown = nullptr, bool* known = nullptr) {
    FileInfo info;
    const int answer = fs_.LinkStat(path, &info);
    if (shown != nullptr && answer == 0) {
      *shown = info;
      *known = true;
    }
    return Answered(path, {}, answer, info);
  }

  // Judges `name` of the directory open on `dir` at `folder`, and with
  // `follow` what a link there leads to (the map folder, whose entries are read).
  bool JudgeAt(int dir, const std::string& folder, const std::string& name, bool follow = false) {
    FileInfo info;
    if (!Answered(folder, name, fs_.StatAt(dir, name, &info), info)) return false;
    if (!follow || !S_ISLNK(info.mode)) return true;
    const std::string path = PathOf(folder, name);
    FileInfo target;
    // A dangling link leads nowhere the run could be steered to.
    return fs_.Stat(path, &target) != 0 || JudgeInfo(path + " (where its link leads)", {}, target);
  }

  const std::string& line() const { return line_; }

 private:
  // The path of `name` in `folder`; `folder` itself when `name` is empty.
  // Made only for a line: most anchors are trusted.
  static std::string PathOf(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (name.empty()) return path;
    if (path != "/") path += '/';
    return path.append(name);
  }

  bool Answered(std::string_view folder, std::string_view name, int answer, const FileInfo& info) {
    if (answer == -ENOENT) return true;  // judged by its directory
    if (answer < 0)
      return Refuse(PathOf(folder, name) + " cannot be examined: " + std::strerror(-answer));
    return JudgeInfo(folder, name, info);
  }

  bool JudgeInfo(std::string_view folder, std::string_view name, const FileInfo& info) {
    const bool link = S_ISLNK(info.mode);
    if (info.owner != 0 && info.owner != user_) {
      const std::string path = ShowControls(PathOf(folder, name));
      const std::string owner = Name(info.owner);
      const std::string you = user_ == 0 ? "root" : "root or " + Name(user_);
      return Refuse(path + " belongs to " + owner + " (mode " + ModeText(info.mode) + "), not to " +
                    you + ": run the program as " + owner + ", or chown " + (link ? "-h " : "") +
                    Name(user_) + " " + path);
    }
    if (link || (info.mode & 022) == 0) return true;
    if (S_ISDIR(info.mode) && (info.mode & S_ISVTX) != 0 && info.owner == 0) return true;
    const std::string path = ShowControls(PathOf(folder, name));
    return Refuse(path + " (owner " + Name(info.owner) + ", mode " + ModeText(info.mode) +
                  ") may be changed by " + ((info.mode & 002) != 0 ? "anyone" : "its group") +
                  ": chmod go-w " + path);
  }

  // Root is root wherever the password file is not read.
  std::string Name(uid_t uid) { return uid == 0 ? "root" : UserName(fs_, uid); }

  bool Refuse(std::string line) {
    line_ = "ERROR: " + std::move(line);
    return false;
  }

  HostFs& fs_;
  uid_t user_;
  std::string line_;
};

bool IsMapEntry(std::string_view name) {
  return name.size() == 2 && name[1] == ':' &&
         ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
}

// Opens the directory `path` for listing (`no_links`: with no link on the
// way) and lists it into `names`: the descriptor, or -errno.
int OpenAndList(HostFs& fs, const std::string& path, bool no_links, std::vector<DirEntry>* names) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
  const int fd = no_links ? fs.OpenNoLinks(path, kFlags) : fs.Open(path, kFlags);
  if (fd >= 0) fs.ListDirectory(fd, names);
  return fd;
}

// Judges the start directory's anchors (listed into `reading`) and the map's
// entries: false with the check's line at the first that may not be trusted.
bool JudgeStartDirectory(HostFs& fs, AnchorCheck& check, const std::string& start,
                         AnchorReading& reading) {
  reading.start_fd = OpenAndList(fs, start, true, &reading.start_names);
  int dir = reading.start_fd;
  std::vector<std::string> anchors;
  if (dir < 0) {
    // A start directory that may be searched but not listed: the names as spelled.
    dir = fs.OpenNoLinks(start, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return true;  // nothing here is read either
    anchors = {"dosdevices", "CORDVANE.CFG", "DRIVES.CFG"};
  }
  for (const DirEntry& entry : reading.start_names) {
    if (IsAnchorName(entry.name)) anchors.push_back(entry.name);
  }
  bool trusted = true;
  for (const std::string& name : anchors) {
    if (!(trusted = check.JudgeAt(dir, start, name, name == "dosdevices"))) break;
  }
  if (dir != reading.start_fd) fs.Close(dir);
  if (!trusted) return false;
  const std::string map = start + (start == "/" ? "" : "/") + "dosdevices";
  std::vector<DirEntry> listed;
  reading.map_fd = OpenAndList(fs, map, false, &listed);
  if ((reading.map_fd == -EMFILE || reading.map_fd == -ENFILE) && reading.start_fd >= 0) {
    // Short of descriptors: the start directory is given up (the drives
    // open it again when they need it), not the map.
    fs.Close(std::exchange(reading.start_fd, -1));
    reading.start_names.clear();
    reading.map_fd = OpenAndList(fs, map, false, &listed);
  }
  for (DirEntry& entry : listed) {
    if (!IsMapEntry(entry.name)) continue;
    if (!check.JudgeAt(reading.map_fd, map, entry.name)) return false;
    reading.map_names.push_back(std::move(entry));
  }
  return true;
}

}  // namespace

AnchorReading::~AnchorReading() {
  if (fs == nullptr) return;
  if (start_fd >= 0) fs->Close(start_fd);
  if (map_fd >= 0) fs->Close(map_fd);
}

std::string UntrustedAnchor(HostFs& fs, const std::string& start, AnchorReading* reading) {
  AnchorCheck check(fs);
  // Every directory from the root down to the start directory.
  if (!check.JudgeByPath("/")) return check.line();
  for (std::size_t slash = start.find('/', 1); slash != std::string::npos;
       slash = start.find('/', slash + 1)) {
    if (!check.JudgeByPath(start.substr(0, slash))) return check.line();
  }
  AnchorReading own;  // what is read is closed with it when nobody asked for it
  AnchorReading& read = reading != nullptr ? *reading : own;
  read.fs = &fs;
  if (start != "/" && !check.JudgeByPath(start, &read.start_info, &read.start_known))
    return check.line();
  if (!JudgeStartDirectory(fs, check, start, read)) return check.line();
  return {};
}

}  // namespace cord
