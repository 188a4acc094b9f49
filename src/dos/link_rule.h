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
#include <map>
#include <string>

#include "dos/listing_cache.h"
#include "platform/host_fs.h"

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

// What following one link came to.
struct LinkAnswer {
  int error = 0;            // 0 followed, or the errno the way met
  bool refused = false;     // not followed by the link rule
  std::string destination;  // canonical host path it leads to (may be missing)
  unsigned char type = 0;   // DT_ type of the destination; 0 when missing or unknown
  std::string refusal;      // the refused link and why, when refused
  int64_t owner = -1;       // owner of the destination, -1 when missing or unknown
};

// The links a run met, followed as the rule allows and kept for the run:
// each asked through the handle of its directory (ListingCache), its text
// walked part by part, each link in it judged in its turn.
class LinkFollower {
 public:
  explicit LinkFollower(HostFs& fs) : fs_(&fs) {}
  // Follows the link at host path `link` (canonical up to its last part);
  // `owner` and `links` (its owner and count of names) as the listing or a
  // lookup told them, -1 and 0 when unknown. Every name is asked through
  // `listings`.
  const LinkAnswer& Follow(ListingCache& listings, const std::string& link, int64_t owner,
                           uint64_t links) {
    listings_ = &listings;
    return Follow(link, owner, links, 0);
  }
  // Forgets every answer (the listings have been forgotten).
  void Forget() { links_.clear(); }

 private:
  const LinkAnswer& Follow(const std::string& link, int64_t owner, uint64_t links, int depth);
  // Walks the text of the link at `link` to its destination: 0 or an errno.
  int WalkText(const std::string& link, const std::string& text, int depth, LinkAnswer* answer);

  HostFs* fs_;
  ListingCache* listings_ = nullptr;  // for the Follow under way
  std::map<std::string, LinkAnswer, std::less<>> links_;
};

// Why a link followed on drive `drive`, whose root is `root`, leads off it;
// empty when it stays (or the drive is C:, the board's own).
std::string LeavesDrive(const LinkAnswer& answer, int drive, const std::string& root);

}  // namespace cord
