// SPDX-License-Identifier: MIT
#include "kit/iso_builder.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "kit/files.h"
#include "kit/process.h"

namespace cord::test {
namespace {

// Builds small ISO 9660 images in memory and, through genisoimage, real ones from a folder on
// disk. Layout goes over the same tree twice: its constructor gives each directory and file its
// sectors, then Write fills a zeroed image of the final size, so a record can point at sectors
// that come later. Both passes must meet the nodes in the same order, because the second finds
// their places by running index. Record numbers are stored twice, least significant byte first and
// then most significant first.
void Both32(std::string& out, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out[at + i] = static_cast<char>(value >> (8 * i));
    out[at + 7 - i] = static_cast<char>(value >> (8 * i));
  }
}

// 0x0102 is stored as the bytes 02 01 01 02.
void Both16(std::string& out, std::size_t at, uint16_t value) {
  out[at] = static_cast<char>(value);
  out[at + 1] = static_cast<char>(value >> 8);
  out[at + 2] = static_cast<char>(value >> 8);
  out[at + 3] = static_cast<char>(value);
}

// Where each node went: its sector and its true length.
struct Placed {
  uint32_t extent = 0;
  uint32_t length = 0;
};

// One Layout serves one Write, for the tree its constructor saw: the running indexes move forward
// and are not reset.
class Layout {
 public:
  // Readers take nothing shorter than 48 KB for an image (real ones are
  // hundreds of KB at least), so the volume is padded to 32 sectors.
  explicit Layout(const IsoNode& root) {
    PlaceDirectories(root);
    PlaceFiles(root);
    next_ = std::max<uint32_t>(next_, 32);
  }

  std::string Write(const IsoNode& root) {
    std::string image(static_cast<std::size_t>(next_) * kIsoSector, '\0');
    WriteDescriptors(image, root);
    WriteNode(image, root);
    return image;
  }

 private:
  void PlaceDirectories(const IsoNode& node) {
    // The entry goes in before the recursion, so a directory stands directly ahead of its whole
    // subtree in placed_. WriteNode relies on that to skip subtrees.
    placed_.push_back(Placed{next_++, kIsoSector});
    for (const IsoNode& child : node.children) {
      if (child.directory) PlaceDirectories(child);
    }
  }
  // A directory's files, then its subdirectories': the order WriteNode meets them.
  void PlaceFiles(const IsoNode& node) {
    for (const IsoNode& child : node.children) {
      if (child.directory) continue;
      files_.push_back(Placed{next_, static_cast<uint32_t>(child.data.size())});
      // Rounds up to whole sectors: 2049 bytes take two, 2048 take one. An empty file takes none
      // and shares its extent with whatever is placed next.
      next_ += static_cast<uint32_t>((child.data.size() + kIsoSector - 1) / kIsoSector);
    }
    for (const IsoNode& child : node.children) {
      if (child.directory) PlaceFiles(child);
    }
  }

  // A directory record at `at`: 33 bytes and the name, padded to even.
  static std::size_t Record(std::string& out, std::size_t at, const std::string& name,
                            bool directory, uint32_t extent, uint32_t length) {
    // The length comes out even: a name of 10 bytes gives 33 + 10 + 1 = 44, one of 9 gives 42
    // without a pad byte.
    std::size_t size = 33 + name.size() + (name.size() % 2 == 0 ? 1 : 0);
    if (at + size > out.size()) throw std::runtime_error("directory record past its sector");
    out[at] = static_cast<char>(size);
    Both32(out, at + 2, extent);
    Both32(out, at + 10, length);
    out[at + 25] = directory ? 2 : 0;
    Both16(out, at + 28, 1);
    out[at + 32] = static_cast<char>(name.size());
    std::memcpy(&out[at + 33], name.data(), name.size());
    return size;
  }

  void WriteDescriptors(std::string& image, const IsoNode& root) {
    // Sectors 0 to 15 are the system area and stay zero.
    std::size_t pvd = 16 * kIsoSector;
    image[pvd] = 1;
    std::memcpy(&image[pvd + 1], "CD001", 5);
    image[pvd + 6] = 1;
    std::memset(&image[pvd + 8], ' ', 64);
    std::memcpy(&image[pvd + 40], "TESTDISC", 8);
    Both32(image, pvd + 80, next_);
    Both16(image, pvd + 120, 1);
    Both16(image, pvd + 124, 1);
    Both16(image, pvd + 128, kIsoSector);
    // The path table's size: eight fixed bytes, the root's one-byte name and a pad byte.
    Both32(image, pvd + 132, 10);
    // The two path table locations are single-order fields, sector 18 least significant byte first
    // and sector 19 most significant first, which puts the 19 in the last of its four bytes.
    for (int i = 0; i < 4; ++i) image[pvd + 140 + i] = static_cast<char>(18 >> (8 * i));
    image[pvd + 151] = 19;
    // The root's own lies go into this record, the one a reader starts from.
    Record(image, pvd + 156, std::string(1, '\0'), true, root.extent.value_or(placed_[0].extent),
           root.length.value_or(kIsoSector));
    std::memset(&image[pvd + 190], ' ', 623);
    // Each date takes 17 bytes: sixteen digits, all '0' here for "not given", and a zone byte that
    // stays zero.
    for (std::size_t date : {813u, 830u, 847u, 864u}) std::memset(&image[pvd + date], '0', 16);
    image[pvd + 881] = 1;
    std::size_t end = 17 * kIsoSector;
    image[end] = static_cast<char>(255);
    std::memcpy(&image[end + 1], "CD001", 5);
    image[end + 6] = 1;
    // Path tables holding the root alone, least and most significant first.
    for (uint32_t sector : {18u, 19u}) {
      std::size_t at = sector * kIsoSector;
      image[at] = 1;
      image[at + (sector == 18 ? 2 : 5)] = static_cast<char>(kIsoRootSector);
      image[at + (sector == 18 ? 6 : 7)] = 1;
    }
  }

  void WriteNode(std::string& image, const IsoNode& node) {
    const std::size_t self = directory_index_++;
    const Placed here = placed_[self];
    std::size_t at = static_cast<std::size_t>(here.extent) * kIsoSector;
    at += Record(image, at, std::string(1, '\0'), true, here.extent, kIsoSector);
    // Name byte 0 stands for the directory itself and 1 for its parent. The root's parent is the
    // root, as parent_extent_ starts there.
    at += Record(image, at, std::string(1, '\1'), true, parent_extent_, kIsoSector);
    // Records first, children's sectors after: the order they were placed in.
    std::size_t next_directory = directory_index_;
    std::vector<const IsoNode*> subdirectories;
    for (const IsoNode& child : node.children) {
      Placed truth;
      if (child.directory) {
        truth = placed_[next_directory];
        // Skips the child's whole subtree. With A holding B, and C beside A, the places are root
        // 0, A 1, B 2, C 3: Count(A) is 2, so C is found at 3.
        next_directory += Count(child);
        subdirectories.push_back(&child);
      } else {
        truth = files_[file_index_];
        std::memcpy(&image[static_cast<std::size_t>(truth.extent) * kIsoSector], child.data.data(),
                    child.data.size());
        ++file_index_;
      }
      // Only the record lies; the child's bytes or sector were laid out at the true place.
      at += Record(image, at, child.name, child.directory, child.extent.value_or(truth.extent),
                   child.length.value_or(truth.length));
    }
    for (const IsoNode* child : subdirectories) {
      uint32_t saved = parent_extent_;
      parent_extent_ = here.extent;
      WriteNode(image, *child);
      parent_extent_ = saved;
    }
  }

  static std::size_t Count(const IsoNode& node) {
    std::size_t count = 1;
    for (const IsoNode& child : node.children) {
      if (child.directory) count += Count(child);
    }
    return count;
  }

  std::vector<Placed> placed_;  // directories, depth first
  std::vector<Placed> files_;   // files, in the order WriteNode meets them
  uint32_t next_ = kIsoRootSector;
  std::size_t directory_index_ = 0;
  std::size_t file_index_ = 0;
  uint32_t parent_extent_ = kIsoRootSector;
};

}  // namespace

std::string BuildIsoImage(const IsoNode& root) { return Layout(root).Write(root); }

void WriteSampleDisc(const std::string& folder, int many, uint64_t large_bytes) {
  for (const char* name :
       {"LongFileName.txt", "LongFileNameB.txt", "two words.txt", "a.b.c", "x.tar.gz", "trail.",
        "README", "lower.c", "ABCDEFGHIJKL.MNOP", "ShareWare/read_me_please.txt",
        "ShareWare/Long Directory Name/inner.txt", "ShareWare/a/b/c/d/e/f/g/h/i/deep.txt"}) {
    WriteFile(folder + "/" + name, name);
  }
  for (int i = 0; i < many; ++i) {
    std::string number = std::to_string(i);
    // Pads to four digits: 7 becomes 0007, and 12345 stays as it is.
    WriteFile(folder + "/Many/file" +
                  std::string(4 - std::min<std::size_t>(4, number.size()), '0') + number + ".dat",
              "m");
  }
  const std::string big = folder + "/BIG/HUGE.BIN";
  WriteFile(big, "");
  // Growing the empty file this way sets its size without writing the bytes, so a huge one needs
  // hardly any disk space.
  if (truncate(big.c_str(), static_cast<off_t>(large_bytes)) != 0) {
    throw std::runtime_error("cannot make the sparse file " + big);
  }
}

void MakeImage(const std::string& genisoimage, const std::string& folder, const std::string& image,
               const std::vector<std::string>& options) {
  std::vector<std::string> args = {"-quiet"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-o", image, folder});
  ProcessResult run = RunProgram(genisoimage, folder, "", args);
  if (run.exit_status != 0 || !FileExists(image)) {
    throw std::runtime_error("genisoimage failed: " + run.errors);
  }
}

IsoNode IsoEntry(const std::string& name, bool directory) {
  IsoNode node;
  node.name = name;
  node.directory = directory;
  node.data = directory ? "" : "x";
  return node;
}

}  // namespace cord::test
