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
// in byte order. A created file gets the name as given. Directory listings
// are kept until ForgetListings (discs do not change during a run): a folder
// missing from a kept listing is taken as missing without asking the host,
// while a last component is always tried in its exact spelling first.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_errors.h"
#include "platform/host_fs.h"

namespace cord {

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
  // Every host call goes to `fs`, which must outlive the drives.
  static std::optional<DosDrives> Open(HostFs& fs, const std::string& start_directory,
                                       std::string* error);

  // The host file system the drives lie on.
  HostFs& fs() const { return *fs_; }

  // Resolves a DOS name. Failures: 64 for a refused name (control characters,
  // " + , ; < = > [ ] |, a colon other than the one after the letter, more than
  // 129 characters once made absolute), 68 for a letter without an entry, 76
  // for a directory component that is missing or no directory, 53 (reading) or
  // 71 (writing) for a drive whose root is missing or has no medium.
  // A missing last component is no failure: `exists` is false and `path` ends
  // in the name as given.
  HostName Resolve(std::string_view dos_name, Access access);

  // Opens an existing file (or directory) with open(2) `flags`, as Resolve for
  // reading and then open would, without throwing: returns the descriptor, or
  // -1 with `failure` set (Resolve's failures, 53 for a missing last
  // component, or what the open met). The exact spelling is opened at once,
  // so a file spelled as on the host costs that one system call.
  int OpenExisting(std::string_view dos_name, int flags, int* failure);

  // The host directory that a directory prefix such as "C:\CV\" (or the empty
  // prefix, the current directory) leads to, or nothing when it leads nowhere.
  std::optional<std::string> HostDirectory(std::string_view dos_prefix);

  // Forgets the directory listings kept for case-insensitive matching (and
  // the directories known to exist); called after this layer adds a name to a
  // directory.
  void ForgetListings() {
    directories_.clear();
    canonical_.clear();
  }

  // The host root of a drive letter (1 for A to 26 for Z), if mapped.
  std::optional<std::string> Root(int drive) const;

 private:
  // What is known of one host directory: kept for the run (discs do not
  // change during one), so that a lookup lists each directory once.
  struct Directory {
    bool listed = false;             // `names` has been read
    std::vector<std::string> names;  // its entries, sorted
  };

  // How Lookup tries the exact spelling first: lstat, or open with
  // `open_flags` (when 0 or more), leaving the descriptor in `fd`.
  struct ExactTry {
    int open_flags = -1;
    int fd = -1;
  };

  explicit DosDrives(HostFs& fs) : fs_(&fs) {}
  // Resolve without throwing: 0, or the failure number.
  int Lookup(std::string_view dos_name, Access access, HostName* host, ExactTry* exact_try);
  // True when `path` is an existing directory (links followed); otherwise
  // false with the stat error in `error` (ENOTDIR for another kind of file).
  // Only existing directories are remembered; one `to_be_listed` is listed
  // at once when it can be.
  bool IsDirectory(const std::string& path, int* error, bool to_be_listed);
  // The sorted names in a directory, listed once.
  const std::vector<std::string>& Listing(const std::string& host_directory);
  // Reads the names of the directory open on `fd` (none when -1) into
  // `directory` and closes it.
  void ReadListing(int fd, Directory& directory);

  HostFs* fs_;
  std::string roots_[27];           // index 1-26; empty when not mapped
  std::vector<std::string> c_cwd_;  // components of C:'s current directory
  std::map<std::string, Directory> directories_;  // existing directories met
  std::set<std::string> canonical_;  // canonical host paths that are no links
};

}  // namespace cord
