// SPDX-License-Identifier: MIT
#include "dos/trust_anchor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/report_text.h"
#include "base/text_rules.h"
#include "dos/directory_handles.h"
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
  ~AnchorCheck() {
    if (folder_fd_ >= 0) fs_.Close(folder_fd_);
  }
  AnchorCheck(const AnchorCheck&) = delete;
  AnchorCheck& operator=(const AnchorCheck&) = delete;

  // Judges `path` as lstat shows it, and with `follow` what a link there
  // leads to (the map folder, whose entries are read).
  bool Judge(const std::string& path, bool follow = false) {
    FileInfo info;
    const int answer = LinkStat(path, &info);
    if (answer == -ENOENT) return true;  // judged by its directory
    if (answer < 0) return Refuse(path + " cannot be examined: " + std::strerror(-answer));
    if (!JudgeInfo(path, info)) return false;
    if (!follow || !S_ISLNK(info.mode)) return true;
    FileInfo target;
    // A dangling link leads nowhere the run could be steered to.
    return fs_.Stat(path, &target) != 0 || JudgeInfo(path + " (where its link leads)", target);
  }

  const std::string& line() const { return line_; }

 private:
  bool JudgeInfo(const std::string& path, const FileInfo& info) {
    const bool link = S_ISLNK(info.mode);
    if (info.owner != 0 && info.owner != user_) {
      const std::string owner = Name(info.owner);
      const std::string you = user_ == 0 ? "root" : "root or " + Name(user_);
      return Refuse(ShowControls(path) + " belongs to " + owner + " (mode " + ModeText(info.mode) +
                    "), not to " + you + ": run the program as " + owner + ", or chown " +
                    (link ? "-h " : "") + Name(user_) + " " + ShowControls(path));
    }
    if (link || (info.mode & 022) == 0) return true;
    if (S_ISDIR(info.mode) && (info.mode & S_ISVTX) != 0 && info.owner == 0) return true;
    return Refuse(ShowControls(path) + " (owner " + Name(info.owner) + ", mode " +
                  ModeText(info.mode) + ") may be changed by " +
                  ((info.mode & 002) != 0 ? "anyone" : "its group") + ": chmod go-w " +
                  ShowControls(path));
  }

  // lstat of `path` (absolute), asked through the handle of its folder; the
  // handle is kept for the next name in the same folder (the start
  // directory's files, the map's entries), so each folder is opened once.
  int LinkStat(const std::string& path, FileInfo* info) {
    const std::string name(LastName(path));
    if (name.empty() || name.size() == path.size()) return fs_.Stat(path, info);
    const std::string folder(ParentPath(path));
    if (folder_fd_ < 0 || folder != folder_) {
      if (folder_fd_ >= 0) fs_.Close(folder_fd_);
      folder_ = folder;
      folder_fd_ = fs_.Open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (folder_fd_ < 0) return folder_fd_;
    }
    return fs_.StatAt(folder_fd_, name, info);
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
  std::string folder_;  // the folder folder_fd_ is a handle of
  int folder_fd_ = -1;
};

// The names to judge in the directory `path`: those `wanted` picks.
template <typename Wanted>
std::vector<std::string> NamesIn(HostFs& fs, const std::string& path, Wanted wanted) {
  std::vector<std::string> names;
  const int fd = fs.Open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return names;
  std::vector<DirEntry> entries;
  fs.ListDirectory(fd, &entries);
  fs.Close(fd);
  for (const DirEntry& entry : entries) {
    if (wanted(entry.name)) names.push_back(path + (path == "/" ? "" : "/") + entry.name);
  }
  return names;
}

bool IsMapEntry(std::string_view name) {
  return name.size() == 2 && name[1] == ':' &&
         ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
}

}  // namespace

std::string UntrustedAnchor(HostFs& fs, const std::string& start) {
  AnchorCheck check(fs);
  // Every directory from the root down to the start directory.
  if (!check.Judge("/")) return check.line();
  for (std::size_t slash = start.find('/', 1); slash != std::string::npos;
       slash = start.find('/', slash + 1)) {
    if (!check.Judge(start.substr(0, slash))) return check.line();
  }
  if (start != "/" && !check.Judge(start)) return check.line();
  for (const std::string& anchor : NamesIn(fs, start, IsAnchorName)) {
    if (!check.Judge(anchor, anchor.ends_with("/dosdevices"))) return check.line();
  }
  const std::string map = start + (start == "/" ? "" : "/") + "dosdevices";
  for (const std::string& entry : NamesIn(fs, map, IsMapEntry)) {
    if (!check.Judge(entry)) return check.line();
  }
  return {};
}

}  // namespace cord
