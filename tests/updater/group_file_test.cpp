// SPDX-License-Identifier: MIT
#include "updater/group_file.h"

#include <gtest/gtest.h>

namespace cord {
namespace {

// Checks that GroupFile gives back the bytes it was read from and that renaming changes one slot's
// name alone. A record is 80 bytes of one letter and 20 of the next, so misplaced bytes show.
std::string Record(char fill) {
  return std::string(80, fill) + std::string(20, static_cast<char>(fill + 1));
}

TEST(GroupFileTest, RoundTripsWholeRecordsAndPartialTail) {
  // A tail of 50 makes 250 bytes: two slots, with the rest kept for writing back.
  for (std::size_t tail : {0u, 1u, 50u, 99u}) {
    std::string bytes = Record('a') + Record('c') + std::string(tail, 'z');
    GroupFile groups;
    groups.FromBytes(bytes);
    EXPECT_EQ(groups.last_slot(), 2) << tail;
    EXPECT_EQ(groups.ToBytes(), bytes) << tail;
  }
  GroupFile empty;
  empty.FromBytes("");
  EXPECT_EQ(empty.last_slot(), 0);
  EXPECT_EQ(empty.ToBytes(), "");
}

TEST(GroupFileTest, SetGroupNameTouchesOnlyTheNameOfAnExistingSlot) {
  std::string bytes = Record('a') + Record('c') + Record('e');
  GroupFile groups;
  groups.FromBytes(bytes);
  Text80 name;
  name.Assign("CD-ROM online");
  // Slots are 1 to 3 here, so -1, 0 and 4 are ignored and 2 changes bytes 100 to 179.
  for (int k : {-1, 0, 4, 2}) groups.SetGroupName(k, name);
  std::string out = groups.ToBytes();
  EXPECT_EQ(out.substr(0, 100), bytes.substr(0, 100));
  EXPECT_EQ(out.substr(100, 80), name.Text());
  EXPECT_EQ(out.substr(180, 20), bytes.substr(180, 20));
  EXPECT_EQ(out.substr(200), bytes.substr(200));

  // A never-written name is copied with its NUL bytes.
  groups.SetGroupName(3, Text80());
  EXPECT_EQ(groups.ToBytes().substr(200, 80), std::string(80, '\0'));
}

// What a checking run tells: the slots whose names now differ from those
// loaded, in slot order, a name set back as it was being none.
TEST(GroupFileTest, RenamesAreTheChangedNamesBySlot) {
  GroupFile groups;
  groups.FromBytes(Record('a') + Record('c') + Record('e') + Record('g'));
  Text80 online, same;
  online.Assign("CD-ROM online");
  same.Assign(std::string(80, 'e'));
  groups.SetGroupName(4, online);
  groups.SetGroupName(3, same);
  groups.SetGroupName(1, online);
  groups.SetGroupName(0, online);  // never stored
  const std::vector<GroupFile::Rename> renames = groups.Renames();
  ASSERT_EQ(renames.size(), 2u);
  EXPECT_EQ(renames[0].slot, 1);
  EXPECT_EQ(std::string(renames[0].loaded.data(), 80), std::string(80, 'a'));
  EXPECT_EQ(std::string(renames[0].now.data(), 80), online.Text());
  EXPECT_EQ(renames[1].slot, 4);
  EXPECT_EQ(std::string(renames[1].loaded.data(), 80), std::string(80, 'g'));
}

}  // namespace
}  // namespace cord
