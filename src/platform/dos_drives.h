// The DOS drive layer: drive letters A to Z mapped to host directories by a
// `dosdevices` folder, and DOS path names resolved safely inside them.
//
// Drive map: the start directory may hold a folder `dosdevices` whose entries
// `a:` to `z:` (either case) are symbolic links to, or directories that are,
// the host directories serving as drive roots. A letter without an entry is a
// drive that does not exist (failure 68). C: is the current drive; its root is
// the `c:` entry, or the start directory itself when there is none, and its
// current directory is the start directory's place below that root. Every
// other drive's current directory is its root.
//
// Path names: an optional letter and colon, "\" or "/" as separators, names
// relative to the drive's current directory, "." and ".." as DOS handles them
// (".." at a root stays there), so no name ever leads outside its drive's root
// on the host. Each component is matched case-insensitively, the exact spelling
// tried first; among several matches the exact spelling wins, else the first
// in byte order. A created file gets the name as given.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cord {

// What a resolved name is to be used for; it decides the failure numbers of a
// drive without a medium (53 when reading, 71 when creating or writing).
enum class Access { kRead, kWrite };

// A DOS name resolved to the host.
struct HostName {
  std::string path;       // host path of the file (or directory) named
  std::string directory;  // host path of the directory that holds it
  std::string dos_path;   // the absolute DOS form, "C:\DIR\FILE"
  bool exists = false;    // the last component matched an existing entry
};

class DosDrives {
 public:
  // Reads the drive map of `start_directory` (a host directory). Returns
  // nothing and sets `error` to one line for the sysop when the start directory
  // lies outside a mapped C: root.
  static std::optional<DosDrives> Open(const std::string& start_directory, std::string* error);

  // Resolves a DOS name. Failures: 64 for a refused name (control characters,
  // " + , ; < = > [ ] |, a colon other than the one after the letter, more than
  // 129 characters once made absolute), 68 for a letter without an entry, 76
  // for a directory component that is missing or no directory, 53 (reading) or
  // 71 (writing) for a drive whose root is missing or has no medium.
  // A missing last component is no failure: `exists` is false and `path` ends
  // in the name as given.
  HostName Resolve(std::string_view dos_name, Access access);

  // The host directory that a directory prefix such as "C:\CV\" (or the empty
  // prefix, the current directory) leads to, or nothing when it leads nowhere.
  std::optional<std::string> HostDirectory(std::string_view dos_prefix);

  // Forgets the directory listings kept for case-insensitive matching; called
  // after this layer adds a name to a directory.
  void ForgetListings() { listings_.clear(); }

  // The host root of a drive letter (1 for A to 26 for Z), if mapped.
  std::optional<std::string> Root(int drive) const;

 private:
  DosDrives() = default;
  const std::vector<std::string>& Listing(const std::string& host_directory);

  std::string roots_[27];           // index 1-26; empty when not mapped
  std::vector<std::string> c_cwd_;  // components of C:'s current directory
  std::map<std::string, std::vector<std::string>> listings_;
};

}  // namespace cord
