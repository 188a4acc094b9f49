// SPDX-License-Identifier: MIT
// Names holding "/" or a NUL on an ISO 9660 disc: DOS reaches none of them,
// so they match nothing, beside a real folder of the same path or not.
#include "dos/iso_name_screen.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/iso_image.h"
#include "kit/iso_builder.h"
#include "kit/memory_fs.h"

namespace cord {
namespace {

using test::IsoNode;

IsoNode Node(std::string name, std::vector<IsoNode> children = {}, bool directory = false) {
  IsoNode node;
  node.name = std::move(name);
  node.directory = directory || !children.empty();
  node.children = std::move(children);
  if (!node.directory) node.data = "data";
  return node;
}

// Every path the tree holds, "DIR\NAME", folders ending in "\".
std::vector<std::string> Paths(const IsoImage& image) {
  std::vector<std::string> paths;
  for (const auto& [folder, listing] : image.tree.listings) {
    for (const DirEntry& entry : listing) {
      paths.push_back((folder.empty() ? "" : folder + "\\") + entry.name +
                      (entry.type == DT_DIR ? "\\" : ""));
    }
  }
  return paths;
}

TEST(IsoNameScreen, NamesWithASlashOrNulMatchNothing) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    IsoNode root;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"a slash in a root file's name, no such folder",
       Node("", {Node("GAMES/ULTSHARE.ID;1"), Node("OTHER.ID;1")}),
       {"OTHER.ID"}},
      {"a slash in a root file's name beside the real folder",
       Node("", {Node("GAMES", {Node("REAL.ID;1")}), Node("GAMES/ULTSHARE.ID;1")}),
       {"GAMES\\", "GAMES\\REAL.ID"}},
      {"a NUL in a name",
       Node("", {Node("ULTSHARE.ID\0.EXE;1"s), Node("KEEP.TXT;1")}),
       {"KEEP.TXT"}},
      {"a NUL in a folder's name, and what is below it",
       Node("", {Node("DIR\0X"s, {Node("UNDER.TXT;1")}, true), Node("KEEP.TXT;1")}),
       {"KEEP.TXT"}},
      {"a slash in a name one folder down",
       Node("", {Node("SUB", {Node("A/B.TXT;1"), Node("C.TXT;1")})}),
       {"SUB\\", "SUB\\C.TXT"}},
      {"a slash in a folder's name",
       Node("", {Node("X/Y", {Node("Z.TXT;1")}, true), Node("X", {Node("Q.TXT;1")})}),
       {"X\\", "X\\Q.TXT"}},
  };
  for (const Case& c : cases) {
    MemoryFs fs;
    fs.AddFile("/disc.iso", test::BuildIsoImage(c.root));
    const int fd = fs.Open("/disc.iso", O_RDONLY);
    ASSERT_GE(fd, 0);
    IsoImage image = ReadIsoImage(fs, fd);
    fs.Close(fd);
    ASSERT_EQ(image.status, IsoImage::kRead) << c.what << ": " << image.reason;
    EXPECT_EQ(Paths(image), c.paths) << c.what;
  }
}

}  // namespace
}  // namespace cord
