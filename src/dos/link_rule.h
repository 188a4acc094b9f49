// SPDX-License-Identifier: MIT
// The link rule: a symbolic link answers to whoever may change the folder it
// stands in, so its verdict is a function of the link, its folder and its target.
//
// A folder only root or the running user may change: its links are followed.
// A folder its owner, another user, may change (no group or other write bit):
// only to what that owner owns. A folder a group or everyone may change: not
// at all unless sticky, and in a sticky folder as the kernel's
// fs.protected_symlinks rule has it: a link of the running user, or of the
// folder's owner (judged then as that owner's folder). A link with more than
// one name is never followed (another user's hard link to it reads its text
// from another folder). The link's own owner counts for nothing else.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace cord {

// What the rule looks at.
struct LinkFacts {
  uid_t follower = 0;         // the user the program runs as
  uid_t folder_owner = 0;     // the folder the link stands in
  mode_t folder_mode = 0;     // its permission bits (with S_ISVTX)
  uid_t link_owner = 0;       // the link itself
  uint64_t link_names = 1;    // its hard links
  int64_t target_owner = -1;  // what it leads to in the end; -1 when missing
};

enum class LinkVerdict {
  kFollowed,
  kHardLinked,       // more than one name
  kOthersMayChange,  // in a folder a group or everyone may write, not sticky
  kStickyNotOwner,   // in a sticky folder, neither the follower's nor the folder owner's
  kOwnerLeadsAway,   // in another user's folder, to what that user does not own
};

LinkVerdict JudgeLink(const LinkFacts& facts);

// Why the link to `destination` was not followed, after its name, for the
// sysop: " is a link to /x in a folder uid 1001 may change, to a file of uid
// 0: not followed". Empty for kFollowed.
std::string LinkRefusal(LinkVerdict verdict, const LinkFacts& facts,
                        const std::string& destination);

}  // namespace cord
