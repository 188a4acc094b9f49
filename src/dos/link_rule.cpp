// SPDX-License-Identifier: MIT
// The link rule: which symbolic links the walk follows, and where they lead.
#include "dos/link_rule.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/drive_letter.h"
#include "base/failure.h"
#include "dos/directory_handles.h"
#include "dos/host_errors.h"
#include "dos/host_paths.h"

namespace cord {
using namespace host_paths;
namespace {

// The verdict in a folder only `owner` may change.
LinkVerdict InFolderOf(uid_t owner, const LinkFacts& facts) {
  if (owner == 0 || owner == facts.follower) return LinkVerdict::kFollowed;
  return facts.target_owner == static_cast<int64_t>(owner) ? LinkVerdict::kFollowed
                                                           : LinkVerdict::kOwnerLeadsAway;
}

std::string Uid(int64_t uid) { return "uid " + std::to_string(uid); }

}  // namespace

LinkVerdict JudgeLink(const LinkFacts& facts) {
  if (facts.link_names > 1) return LinkVerdict::kHardLinked;
  if ((facts.folder_mode & (S_IWGRP | S_IWOTH)) == 0) return InFolderOf(facts.folder_owner, facts);
  if ((facts.folder_mode & S_ISVTX) == 0) return LinkVerdict::kOthersMayChange;
  // Sticky, as fs.protected_symlinks: the follower's own link, or the folder owner's.
  if (facts.link_owner == facts.follower) return LinkVerdict::kFollowed;
  if (facts.link_owner == facts.folder_owner) return InFolderOf(facts.folder_owner, facts);
  return LinkVerdict::kStickyNotOwner;
}

std::string LinkRefusal(LinkVerdict verdict, const LinkFacts& facts,
                        const std::string& destination) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(facts.folder_mode & 07777));
  const std::string to = " is a link to " + destination;
  switch (verdict) {
    case LinkVerdict::kFollowed: return {};
    case LinkVerdict::kHardLinked:
      return " is a link with " + std::to_string(facts.link_names) +
             " names (hard links), owned by " + Uid(facts.link_owner) + ": not followed";
    case LinkVerdict::kOthersMayChange:
      return to + " in a folder others may change (mode " + mode + "): not followed";
    case LinkVerdict::kStickyNotOwner:
      return to + " of " + Uid(facts.link_owner) + " in a sticky folder of " +
             Uid(facts.folder_owner) + ": not followed";
    case LinkVerdict::kOwnerLeadsAway:
      return to + " in a folder " + Uid(facts.folder_owner) + " may change" +
             (facts.target_owner >= 0 ? ", to what " + Uid(facts.target_owner) + " owns"
                                      : ", to nothing there") +
             ": not followed";
  }
  return {};
}

std::string LeavesDrive(const LinkAnswer& answer, int drive, const std::string& root) {
  // Links on a drive other than the board's own (a CD, an image) stay on it:
  // a disc can carry any link, root's too.
  if (drive == kDriveC || answer.error != 0) return {};
  if (Below(answer.destination, root)) return {};
  return " is a link to " + answer.destination + " outside drive " + DriveLetter(drive) + ": (" +
         root + "): not followed";
}

const LinkAnswer& LinkFollower::Follow(const std::string& link, int64_t owner, uint64_t links,
                                       int depth) {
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
    if (int result = listings_->StatIn(link, &info); result < 0) {
      answer.error = -result;
      return keep();
    }
    owner = info.owner;
    links = info.links;
  }
  LinkFacts facts;
  facts.follower = fs_->EffectiveUser();
  facts.link_owner = static_cast<uid_t>(owner);
  facts.link_names = links;
  if (links > 1) {
    // Another user's hard link to the link, perhaps, whose text now reads
    // from another folder: never followed, and its text not even read.
    answer.refused = true;
    answer.refusal = LinkRefusal(LinkVerdict::kHardLinked, facts, {});
    return keep();
  }
  // Who may change the folder the link stands in.
  const ListingCache::Directory* folder = listings_->JudgedFolder(ParentPath(link));
  if (folder == nullptr) {
    answer.error = EACCES;
    return keep();
  }
  facts.folder_owner = folder->owner;
  facts.folder_mode = folder->mode;
  std::string text;
  const int read = listings_->ReadLinkIn(link, &text);
  if (read == -EINVAL) {
    // Asked a link, read back as none: the name changed while it was asked.
    answer.refused = true;
    answer.refusal = " changed while it was asked (a link, then no link): not followed";
    return keep();
  }
  if (read < 0 || text.empty()) {
    answer.error = read < 0 ? -read : ENOENT;
    return keep();
  }
  if (int error = WalkText(link, text, depth, &answer); error != 0 || answer.refused) {
    answer.error = error;
    return keep();
  }
  facts.target_owner = answer.owner;
  answer.refusal = LinkRefusal(JudgeLink(facts), facts, answer.destination);
  answer.refused = !answer.refusal.empty();
  return keep();
}

int LinkFollower::WalkText(const std::string& link, const std::string& text, int depth,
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
    if (!last && listings_->Find(next) != nullptr) {
      destination = std::move(next);
      answer->type = DT_DIR;
      continue;
    }
    FileInfo info;
    if (int result = listings_->StatIn(next, &info); result < 0) {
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
      const LinkAnswer& inner = Follow(next, info.owner, info.links, depth + 1);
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
    if (answer->type == DT_DIR) listings_->Note(next);
    if (answer->type == DT_REG) listings_->NoteFile(next, &info);
    destination = std::move(next);
    if (!last && answer->type != DT_DIR) return ENOTDIR;
  }
  if (destination.empty()) destination = "/";
  return 0;
}

}  // namespace cord
