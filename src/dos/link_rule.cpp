// SPDX-License-Identifier: MIT
// The link rule: which symbolic links the walk follows, and where they lead.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/drive_letter.h"
#include "base/failure.h"
#include "dos/directory_handles.h"
#include "dos/dos_drives.h"
#include "dos/host_errors.h"
#include "dos/host_paths.h"

namespace cord {
using namespace host_paths;

std::string DosDrives::LeavesDrive(const LinkAnswer& answer) const {
  // Links on a drive other than the board's own (a CD, an image) stay on it:
  // a disc can carry any link, root's too.
  if (drive_ == kDriveC || answer.error != 0) return {};
  const std::string& root = roots_[drive_].path;
  if (Below(answer.destination, root)) return {};
  return " is a link to " + answer.destination + " outside drive " + DriveLetter(drive_) + ": (" +
         root + "): not followed";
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
    // Another user's hard link to the link, perhaps, whose text now reads
    // from another folder: never followed, and its text not even read.
    answer.refused = true;
    answer.refusal = " is a link with " + std::to_string(links) +
                     " names (hard links), owned by uid " + std::to_string(owner) +
                     ": not followed";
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
  answer.refusal = JudgeLink(answer, owner);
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

std::string DosDrives::JudgeLink(const LinkAnswer& answer, int64_t owner) const {
  // The rule (dos_drives.h): the running user's own link, root's, or one
  // whose owner owns what it leads to, so that a user's link leads only to
  // that user's own files. (A link with more than one name FollowLink has
  // refused before reading its text.)
  const auto self = static_cast<int64_t>(fs_->EffectiveUser());
  if (owner == self || owner == 0 || (answer.owner >= 0 && answer.owner == owner)) return {};
  return " is a link to " + answer.destination + ", owned by uid " + std::to_string(owner) +
         (answer.owner >= 0 ? " (what it leads to by uid " + std::to_string(answer.owner) + ")"
                            : "") +
         ": not followed";
}

}  // namespace cord
