// SPDX-License-Identifier: MIT
#include "dos/iso_image.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dos/iso_volume_guard.h"
#include "kit/iso_builder.h"
#include "kit/memory_fs.h"

namespace cord {
namespace {

using test::IsoNode;

IsoNode File(std::string name, std::string data = "data") {
  IsoNode node;
  node.name = std::move(name);
  node.data = std::move(data);
  return node;
}

IsoNode Folder(std::string name, std::vector<IsoNode> children) {
  IsoNode node;
  node.name = std::move(name);
  node.directory = true;
  node.children = std::move(children);
  return node;
}

// Reads `bytes` as the image /disc.iso of a MemoryFs.
IsoImage ReadBytes(const std::string& bytes, MemoryFs* fs = nullptr) {
  MemoryFs own;
  MemoryFs& memory = fs != nullptr ? *fs : own;
  memory.AddFile("/disc.iso", bytes);
  int fd = memory.Open("/disc.iso", O_RDONLY);
  EXPECT_GE(fd, 0);
  IsoImage image = ReadIsoImage(memory, fd);
  memory.Close(fd);
  return image;
}

// "NAME" for a file, "NAME/" for a folder, in the listing's order.
std::vector<std::string> Names(const IsoImage& image, const std::string& folder) {
  std::vector<std::string> names;
  auto found = image.tree.listings.find(folder);
  if (found == image.tree.listings.end()) return {"<no listing>"};
  for (const DirEntry& entry : found->second)
    names.push_back(entry.name + (entry.type == DT_DIR ? "/" : ""));
  return names;
}

IsoNode SampleRoot() {
  return Folder("",
                {File("README.TXT;1"), File("TRAIL.;1"), File("lower.c;1"), File("NOVER"),
                 Folder("SHAREWAR", {File("READ_ME_.TXT;1"), Folder("DEEP", {File("X.TGZ;1")})})});
}

TEST(IsoImage, ReadsThePrimaryNamesAsDosShowsThem) {
  IsoImage image = ReadBytes(test::BuildIsoImage(SampleRoot()));
  ASSERT_EQ(image.status, IsoImage::kRead) << image.reason;
  EXPECT_EQ(Names(image, ""),
            (std::vector<std::string>{"LOWER.C", "NOVER", "README.TXT", "SHAREWAR/", "TRAIL"}));
  EXPECT_EQ(Names(image, "SHAREWAR"), (std::vector<std::string>{"DEEP/", "READ_ME_.TXT"}));
  EXPECT_EQ(Names(image, "SHAREWAR\\DEEP"), (std::vector<std::string>{"X.TGZ"}));
}

TEST(IsoImage, ReadsNoFileData) {
  // A file of 8 MB whose bytes would be read if its data were.
  IsoNode root = Folder("", {File("BIG.DAT;1", std::string(8 << 20, 'x')), File("SMALL.TXT;1")});
  IsoImage image = ReadBytes(test::BuildIsoImage(root));
  ASSERT_EQ(image.status, IsoImage::kRead) << image.reason;
  EXPECT_EQ(Names(image, ""), (std::vector<std::string>{"BIG.DAT", "SMALL.TXT"}));
  EXPECT_LT(image.bytes_read, 128u * 1024);
}

// Images whose records lie: each is read to a bounded tree or refused with a
// reason, never a crash, a hang or a read without end.
TEST(IsoImage, DamagedImagesAreBoundedOrRefused) {
  auto with = [](IsoNode node, std::optional<uint32_t> extent, std::optional<uint32_t> length) {
    node.extent = extent;
    node.length = length;
    return node;
  };
  IsoNode loop = Folder("", {Folder("LOOP", {File("A.TXT;1")})});
  loop.children[0].children.push_back(with(Folder("BACK", {}), test::kIsoRootSector, std::nullopt));
  IsoNode deep = File("BOTTOM.TXT;1");
  for (int i = 0; i < 40; ++i) deep = Folder("D" + std::to_string(i), {deep});
  struct Case {
    const char* what;
    IsoNode root;
    IsoImage::Status status;
  };
  const Case cases[] = {
      {"a folder leading back to the root", loop, IsoImage::kUnreadable},
      {"a folder past the end", Folder("", {with(Folder("FAR", {}), 1u << 30, std::nullopt)}),
       IsoImage::kUnreadable},
      {"a folder of 4 GB", Folder("", {with(Folder("HUGE", {}), std::nullopt, 0xffffffffu)}),
       IsoImage::kUnreadable},
      {"a file past the end", Folder("", {with(File("FAR.TXT;1"), 1u << 30, std::nullopt)}),
       IsoImage::kUnreadable},
      {"a file of 4 GB", Folder("", {with(File("HUGE.TXT;1"), std::nullopt, 0xffffffffu)}),
       IsoImage::kUnreadable},
      {"a folder of no bytes", Folder("", {with(Folder("NONE", {}), std::nullopt, 0u)}),
       IsoImage::kUnreadable},
      {"folders nested deeper than DOS goes", Folder("", {deep}), IsoImage::kUnreadable},
      {"a root folder of 4 GB", with(SampleRoot(), std::nullopt, 0xffffffffu),
       IsoImage::kUnreadable},
      {"a root folder past the end", with(SampleRoot(), 1u << 30, std::nullopt),
       IsoImage::kUnreadable},
  };
  for (const Case& c : cases) {
    IsoImage image = ReadBytes(test::BuildIsoImage(c.root));
    EXPECT_EQ(image.status, c.status) << c.what << ": " << image.reason;
    EXPECT_LT(image.bytes_read, 1u << 20) << c.what;
    if (image.status != IsoImage::kRead) {
      EXPECT_FALSE(image.reason.empty()) << c.what;
    }
  }
}

TEST(IsoImage, NamesDosCannotShowAreLeftOut) {
  IsoNode root = Folder("", {File("GOOD.TXT;1"),
                             File(std::string("A\x01"
                                              "B.TXT;1")),
                             File("A\\B.TXT;1"), Folder("BAD\x1b", {File("UNDER.TXT;1")}),
                             // Cut to the twelve bytes DOS shows, nothing but dots.
                             File("............AB;1")});
  IsoImage image = ReadBytes(test::BuildIsoImage(root));
  ASSERT_EQ(image.status, IsoImage::kRead) << image.reason;
  EXPECT_EQ(Names(image, ""), (std::vector<std::string>{"GOOD.TXT"}));
  EXPECT_EQ(image.tree.listings.size(), 1u);
}

TEST(IsoImage, ATreeHoldsEachNameOnceWithOneKind) {
  IsoNode root = Folder("", {File("A;1"), Folder("A", {File("UNDER.TXT;1")}), File("B.;1"),
                             File("B.;2"), Folder("C", {File("X;1")}), Folder("C", {File("Y;1")})});
  IsoImage image = ReadBytes(test::BuildIsoImage(root));
  ASSERT_EQ(image.status, IsoImage::kRead) << image.reason;
  // The folder A is met first (folders lie before files' data), the file
  // of its name is left out.
  EXPECT_EQ(Names(image, ""), (std::vector<std::string>{"A/", "B", "C/"}));
  EXPECT_EQ(Names(image, "A"), (std::vector<std::string>{"UNDER.TXT"}));
  EXPECT_EQ(Names(image, "C"), (std::vector<std::string>{"X", "Y"}));
}

TEST(IsoImage, WhatIsNoImageSaysSo) {
  const std::string good = test::BuildIsoImage(SampleRoot());
  struct Case {
    const char* what;
    std::string bytes;
    IsoImage::Status status;
    const char* reason;
  };
  std::vector<IsoNode> folders;
  for (int i = 0; i < 10; ++i)
    folders.push_back(Folder("F" + std::to_string(i), {File("A.TXT;1")}));
  const std::string many_folders = test::BuildIsoImage(Folder("", folders));
  std::string no_magic = good;
  no_magic[16 * test::kIsoSector + 1] = 'X';
  const Case cases[] = {
      {"an empty file", "", IsoImage::kNotAnImage, "not a CD image"},
      {"a text file", std::string(40000, 'a'), IsoImage::kNotAnImage, "not a CD image"},
      {"zeros", std::string(100000, '\0'), IsoImage::kNotAnImage, "not a CD image"},
      {"no volume descriptor", no_magic, IsoImage::kNotAnImage, "not a CD image"},
      {"cut inside the volume descriptor", good.substr(0, 16 * test::kIsoSector + 100),
       IsoImage::kNotAnImage, "not a CD image"},
      {"cut before the root folder", good.substr(0, test::kIsoRootSector * test::kIsoSector),
       IsoImage::kNotAnImage, "not a CD image"},
      {"cut among the folders", many_folders.substr(0, 26 * test::kIsoSector),
       IsoImage::kUnreadable, nullptr},
  };
  for (const Case& c : cases) {
    IsoImage image = ReadBytes(c.bytes);
    EXPECT_EQ(image.status, c.status) << c.what << ": " << image.reason;
    if (c.reason != nullptr) {
      EXPECT_EQ(image.reason, c.reason) << c.what;
    }
  }
}

TEST(IsoImage, ReadFailuresTellNoDiscFromUnreadable) {
  // Folders enough that some of their records lie past the first read (the
  // system area and the descriptors, which the reader is served from): the
  // second read is one of them.
  std::vector<IsoNode> folders;
  for (int i = 0; i < 40; ++i)
    folders.push_back(Folder("F" + std::to_string(i), {File("X.TXT;1")}));
  const std::string good = test::BuildIsoImage(Folder("", std::move(folders)));
  struct Case {
    int nth;  // the read that fails
    int error;
    IsoImage::Status status;
    const char* reason;
  };
  const Case cases[] = {
      {1, ENOMEDIUM, IsoImage::kNoDisc, "no disc"},
      {1, EIO, IsoImage::kUnreadable, "cannot be read: Input/output error"},
      {2, EIO, IsoImage::kUnreadable, "cannot be read: Input/output error"},
  };
  for (const Case& c : cases) {
    MemoryFs fs;
    fs.AddFile("/disc.iso", good);
    int fd = fs.Open("/disc.iso", O_RDONLY);
    fs.FailCall(FsCall::kReadAt, c.nth, c.error);
    IsoImage image = ReadIsoImage(fs, fd);
    EXPECT_EQ(image.status, c.status) << c.nth << " " << c.error;
    EXPECT_EQ(image.reason, c.reason);
    EXPECT_EQ(fs.Calls(FsCall::kRead), 0) << "reads only at chosen offsets";
  }
}

TEST(IsoVolumeGuard, BoundsWhatTheRecordsMayClaim) {
  const std::string image = test::BuildIsoImage(SampleRoot());
  const std::string descriptors = image.substr(kIsoDescriptorsOffset);
  auto claiming = [&](std::size_t at, uint32_t value) {
    std::string bytes = descriptors;
    for (int i = 0; i < 4; ++i) {
      bytes[at + i] = static_cast<char>(value >> (8 * i));
      bytes[at + 7 - i] = static_cast<char>(value >> (8 * i));
    }
    return bytes;
  };
  const uint64_t size = image.size();
  const uint32_t limit = static_cast<uint32_t>(size / 2048 + kIsoMaxReadBytes / 2048);

  IsoGuard fine = GuardVolume(descriptors, size);
  EXPECT_FALSE(fine.refused);
  EXPECT_TRUE(fine.patches.empty());
  EXPECT_TRUE(GuardVolume(claiming(166, static_cast<uint32_t>(size) + 1), size).refused);
  EXPECT_TRUE(GuardVolume(claiming(166, static_cast<uint32_t>(kIsoMaxReadBytes) + 1), 0).refused);
  EXPECT_FALSE(GuardVolume(claiming(166, static_cast<uint32_t>(size)), size).refused);

  // A volume claiming more than its image could be: presented smaller.
  IsoGuard huge = GuardVolume(claiming(80, 0xfffffff0u), size);
  ASSERT_EQ(huge.patches.size(), 1u);
  std::string block = claiming(80, 0xfffffff0u).substr(0, 100);
  ApplyPatches(huge.patches, kIsoDescriptorsOffset, block.data(), block.size());
  EXPECT_EQ(block, claiming(80, limit).substr(0, 100));
  // A block that holds only part of the field gets that part.
  std::string tail = claiming(80, 0xfffffff0u).substr(84, 10);
  ApplyPatches(huge.patches, kIsoDescriptorsOffset + 84, tail.data(), tail.size());
  EXPECT_EQ(tail, claiming(80, limit).substr(84, 10));
  // A device's volume is taken as it says; a volume a little past its image too.
  EXPECT_TRUE(GuardVolume(claiming(80, 0xfffffff0u), 0).patches.empty());
  EXPECT_TRUE(GuardVolume(claiming(80, limit), size).patches.empty());
}

TEST(IsoImage, ACopyCutShortOfItsVolumeKeepsItsNames) {
  // The last file's data lies past the end of the copy, as when a CD's last
  // sectors were not copied.
  IsoNode root = SampleRoot();
  root.children.push_back(File("LAST.DAT;1", std::string(40 * 2048, 'z')));
  const std::string image = test::BuildIsoImage(root);
  IsoImage disc = ReadBytes(image.substr(0, image.size() - 10 * 2048));
  ASSERT_EQ(disc.status, IsoImage::kRead) << disc.reason;
  EXPECT_EQ(Names(disc, "").front(), "LAST.DAT");
}

}  // namespace
}  // namespace cord
