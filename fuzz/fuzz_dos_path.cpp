// SPDX-License-Identifier: MIT
// Fuzzes resolving DOS names in a small drive tree: whatever the name, a
// resolved host path lies inside its drive's root with no "." or ".." left,
// its directory holds it, its DOS form is absolute and upper case, and a
// refused name fails with one of the drive layer's own numbers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "dos/dos_drives.h"
#include "fuzz_support.h"

using namespace cord;

namespace {

// The tree in memory: C: with its current directory \CV, D: a disc with
// names in two cases, E: a dangling link, F: a plain file, G: a folder inside
// the map.
DosDrives MakeTree(MemoryFs& fs) {
  for (const char* file :
       {"/t/c/CV/DISCS.DAT", "/t/c/PB/TXT/CORDVANE.ANS", "/t/c/Mixed Case/File.Txt", "/t/c/a b/x",
        "/t/c/.../y", "/t/d/GAMES/ULTSHARE.ID", "/t/d/games/other", "/t/d/sub/deeper/file",
        "/t/file", "/t/c/CV/dosdevices/g:/G.TXT"}) {
    fs.AddFile(file, "x");
  }
  const std::string map = "/t/c/CV/dosdevices/";
  fs.AddLink(map + "c:", "/t/c");
  fs.AddLink(map + "d:", "/t/d");
  fs.AddLink(map + "e:", "/t/missing");
  fs.AddLink(map + "F:", "/t/file");
  return fuzz::OpenDrives(fs, "/t/c/CV");
}

// `path` is `root` or lies below it.
bool Under(const std::string& path, const std::string& root) {
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// No component of `path` after `root` is empty, "." or "..".
bool Plain(std::string_view path, std::size_t root_length) {
  std::string_view rest = path.substr(root_length);
  while (!rest.empty()) {
    FUZZ_CHECK(rest.front() == '/');
    rest.remove_prefix(1);
    std::string_view part = rest.substr(0, rest.find('/'));
    if (part.empty() || part == "." || part == "..") return false;
    rest.remove_prefix(part.size());
  }
  return true;
}

// The properties of a name that resolved.
void CheckResolved(const MemoryFs& fs, DosDrives& drives, const ResolvedName& host) {
  const std::string& dos = host.dos_path;
  FUZZ_CHECK(dos.size() >= 3 && dos.size() <= 129);
  FUZZ_CHECK(dos[0] >= 'A' && dos[0] <= 'Z' && dos.compare(1, 2, ":\\") == 0);
  FUZZ_CHECK(dos.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos);
  std::optional<std::string> root = drives.facts().Root(dos[0] - 'A' + 1);
  FUZZ_CHECK(root.has_value());
  FUZZ_CHECK(Under(host.path, *root) && Plain(host.path, root->size()));
  FUZZ_CHECK(Under(host.directory, *root));
  if (host.path != *root) {
    FUZZ_CHECK(host.path.compare(0, host.directory.size() + 1, host.directory + "/") == 0);
    FUZZ_CHECK(host.path.find('/', host.directory.size() + 1) == std::string::npos);
  }
  FUZZ_CHECK(host.exists == fs.Exists(host.path));
}

}  // namespace

// One input, checked; libFuzzer saves it when a check stops the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static MemoryFs fs;
  static DosDrives drives = MakeTree(fs);
  std::string_view name(reinterpret_cast<const char*>(data), size);

  for (Access access : {Access::kRead, Access::kWrite}) {
    try {
      ResolvedName host = drives.Resolve(name, access);
      CheckResolved(fs, drives, host);
      ResolvedName again = drives.Resolve(name, access);
      FUZZ_CHECK(again.path == host.path && again.exists == host.exists);
    } catch (const Failure& failure) {
      int n = failure.number();
      FUZZ_CHECK(n == kBadFileName || n == kDeviceUnavailable || n == kPathNotFound ||
                 n == (access == Access::kRead ? kFileNotFound : kDiskNotReady));
    }
  }

  // A directory prefix leads into some drive's root or nowhere.
  if (std::optional<std::string> directory = drives.HostDirectory(name)) {
    bool inside = false;
    for (int drive = 1; drive <= 26; ++drive) {
      std::optional<std::string> root = drives.facts().Root(drive);
      if (root && Under(*directory, *root)) inside = true;
    }
    FUZZ_CHECK(inside);
  }
  return 0;
}
