// SPDX-License-Identifier: MIT
// Fuzzes reading a CD image: the input is the image from its volume
// descriptors on (the 32 KB of zeros before them are added). Whatever it
// holds, the reader ends with a status and a reason, reads a bounded amount,
// and a tree it gives holds only names DOS can show, in folders it lists;
// the DOS names of each listing are 8.3 and all different (an entry DOS
// shows no name for aside).
#include <dirent.h>
#include <fcntl.h>

#include <cstdint>
#include <set>
#include <string>

#include "dos/dos_short_names.h"
#include "dos/iso_image.h"
#include "fuzz_support.h"

using namespace cord;

namespace {

void CheckName(const std::string& name) {
  FUZZ_CHECK(!name.empty() && name != "." && name != "..");
  for (unsigned char c : name) {
    FUZZ_CHECK(c >= 0x20 && c != 0x7f && c != '\\' && c != '/');
    FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
  }
  // The version is dropped; a name may end in a dot (`README.T..;1` shows as
  // `README.T.`, as in DOSBox), but is never dots only.
  FUZZ_CHECK(name.find(';') == std::string::npos);
  FUZZ_CHECK(name.find_first_not_of('.') != std::string::npos);
}

void CheckShortNames(const std::vector<DirEntry>& listing) {
  std::set<std::string> seen;
  for (const std::string& shown : DosShortNames(listing)) {
    if (shown.empty()) continue;  // an entry DOS does not show (`LOWER..`)
    std::size_t dot = shown.find('.');
    FUZZ_CHECK((dot == std::string::npos ? shown.size() : dot) <= 8);
    FUZZ_CHECK(dot == std::string::npos || shown.size() - dot - 1 <= 3);
    FUZZ_CHECK(seen.insert(shown).second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFs fs;
  std::string image(16 * 2048, '\0');
  image.append(reinterpret_cast<const char*>(data), size);
  fs.AddFile("/disc.iso", image);
  int fd = fs.Open("/disc.iso", O_RDONLY);
  FUZZ_CHECK(fd >= 0);
  IsoImage disc = ReadIsoImage(fs, fd);
  fs.Close(fd);
  FUZZ_CHECK(disc.bytes_read <= kIsoMaxReadBytes + 65536);
  if (disc.status != IsoImage::kRead) {
    FUZZ_CHECK(!disc.reason.empty());
    FUZZ_CHECK(disc.tree.listings.empty());
    return 0;
  }
  FUZZ_CHECK(disc.tree.listings.count("") == 1);
  std::size_t names = 0;
  for (const auto& [folder, listing] : disc.tree.listings) {
    if (!folder.empty()) {
      // A folder's parent lists it as a folder.
      std::size_t cut = folder.rfind('\\');
      std::string parent = cut == std::string::npos ? "" : folder.substr(0, cut);
      std::string name = cut == std::string::npos ? folder : folder.substr(cut + 1);
      auto above = disc.tree.listings.find(parent);
      FUZZ_CHECK(above != disc.tree.listings.end());
      bool listed = false;
      for (const DirEntry& entry : above->second)
        listed |= entry.name == name && entry.type == DT_DIR;
      FUZZ_CHECK(listed);
    }
    for (const DirEntry& entry : listing) {
      CheckName(entry.name);
      FUZZ_CHECK(entry.type == DT_REG || entry.type == DT_DIR);
    }
    names += listing.size();
    CheckShortNames(listing);
  }
  FUZZ_CHECK(names <= kIsoMaxEntries);
  return 0;
}
