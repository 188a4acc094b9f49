// SPDX-License-Identifier: MIT
#include "dos/drive_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/drive_letter.h"
#include "dos/dos_drives.h"
#include "dos/host_paths.h"
#include "dos/permission_text.h"

namespace cord {
namespace {

// statfs(2)'s f_type of an autofs mount (AUTOFS_SUPER_MAGIC).
constexpr uint64_t kAutofs = 0x0187;

// The map entry of drive `drive`, as the sysop makes it: "dosdevices/d:".
std::string EntryName(int drive) {
  return std::string("dosdevices/") + static_cast<char>(DriveLetter(drive) - 'A' + 'a') + ":";
}

// What a file of a kind that is no drive's root is.
const char* KindName(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  return "a special file";
}

// True when the folder holding `path` is an automount point (autofs), whose
// names are there only while their disc is mounted.
bool UnderAutomounter(HostFs& fs, const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return false;
  const int fd =
      fs.Open(slash == 0 ? "/" : path.substr(0, slash), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  uint64_t type = 0;
  const bool autofs = fs.FileSystemType(fd, &type) == 0 && type == kAutofs;
  fs.Close(fd);
  return autofs;
}

DriveState Broken(std::string what, std::string fix) {
  return {DriveState::kBroken, std::move(what), std::move(fix)};
}

DriveState Closed(HostFs& fs, const std::string& path, const FileInfo& info, int want,
                  const char* doing) {
  PermissionProblem problem = DescribePermission(fs, path, info, want);
  return Broken(path + " may not be " + doing + ": " + problem.what, problem.fix);
}

// The first folder on the way to `path` that the user may not pass, as a
// broken drive; a plain refusal when none is found (an access list, a
// security module).
DriveState ClosedOnTheWay(HostFs& fs, const std::string& path, const std::string& entry) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    FileInfo info;
    if (fs.Stat(folder, &info) != 0 || !S_ISDIR(info.mode)) break;
    if (fs.Access(folder, X_OK) < 0) return Closed(fs, folder, info, X_OK, "passed on the way");
  }
  return Broken(entry + " leads to " + path + ", which the host refuses: " + std::strerror(EACCES),
                "let the user the program runs as read it");
}

// A regular file or block device the walk could not read a disc from.
DriveState NoDisc(bool device, const std::string& root, const std::string& entry,
                  const std::string& image_note) {
  // A device holds what the drive holds: no disc, an audio CD, a damaged one.
  if (device) {
    const bool no_volume = image_note.empty() || image_note == "not a CD image";
    return {DriveState::kEmpty, no_volume ? "no data disc" : image_note, ""};
  }
  const bool plain = image_note.empty() || image_note == "not a CD image";
  return Broken(root + " holds no CD image" + (plain ? "" : " (" + image_note + ")"),
                "map an ISO 9660 image (.iso), a folder or a CD device, or correct " + entry);
}

}  // namespace

std::string DriveState::Shown() const {
  switch (kind) {
    case kUnmapped: return "no entry in dosdevices";
    case kDirectory: return "directory";
    case kImage: return "CD image";
    case kDevice: return "CD device";
    case kEmpty: return what;
    case kBroken: return "broken";
  }
  return {};
}

std::string BrokenDriveLine(int drive, const DriveState& state) {
  return std::string("Drive ") + DriveLetter(drive) + ": is broken, read as empty: " + state.what +
         "; " + state.fix;
}

DriveState JudgeDriveRoot(HostFs& fs, int drive, const std::string& root,
                          const std::string& image_note, bool seen_folder) {
  if (seen_folder && fs.Access(root, R_OK | X_OK) == 0) return {DriveState::kDirectory, "", ""};
  const std::string entry = EntryName(drive);
  FileInfo info;
  if (int answer = fs.Stat(root, &info); answer < 0) {
    switch (-answer) {
      case ENOMEDIUM:
      case ENODEV:  // systemd's automounter, for a drive without a disc
        return {DriveState::kEmpty, "no disc", ""};
      case ENOENT:
        if (UnderAutomounter(fs, root)) return {DriveState::kEmpty, "nothing mounted", ""};
        return Broken(entry + " leads to " + root + ", which does not exist",
                      "mount the drive there, or correct " + entry);
      case EACCES:
      case EPERM: return ClosedOnTheWay(fs, root, entry);
      case ELOOP:
        return Broken(entry + " leads to " + root + ", a loop of links",
                      "correct " + entry + " or the links it leads through");
      case ENOTDIR:
        return Broken(entry + " leads to " + root + ", on whose way a file stands for a folder",
                      "correct " + entry);
      default:
        return Broken(entry + " leads to " + root + ": " + std::strerror(-answer),
                      "correct " + entry);
    }
  }
  if (S_ISDIR(info.mode)) {
    if (fs.Access(root, R_OK | X_OK) < 0) return Closed(fs, root, info, R_OK | X_OK, "listed");
    return {DriveState::kDirectory, "", ""};
  }
  if (S_ISREG(info.mode) || S_ISBLK(info.mode)) {
    if (fs.Access(root, R_OK) < 0) return Closed(fs, root, info, R_OK, "read");
    return NoDisc(S_ISBLK(info.mode), root, entry, image_note);
  }
  return Broken(
      root + " is " + KindName(info.mode) + ", neither a folder, a CD image file nor a disc device",
      "map one of those in " + entry);
}

DriveState DriveFacts::StateOf(int drive, bool fresh) const {
  DriveMap& map = drives_->map_;
  ListingCache& listings = drives_->listings_;
  if (drive < 1 || drive > kDriveCount || map.root(drive).path.empty()) return {};
  DriveRoot& root = map.root(drive);
  // A root no lookup met yet (no probe reached it) is looked up once, which
  // reads the disc of an image or a device; one it finds a folder is not
  // asked so again.
  bool seen_folder = false;
  if (!root.image && root.error == 0 && !root.image_tried && listings.Find(root.path) == nullptr) {
    drives_->HostDirectory(std::string(1, DriveLetter(drive)) + ":\\");
    seen_folder = !root.image && root.error == 0 && listings.Find(root.path) != nullptr;
  }
  if (root.image) {
    return {root.image_note == "CD device" ? DriveState::kDevice : DriveState::kImage, "", ""};
  }
  if (root.error == 0 && !fresh) {
    const ListingCache::Directory* known = listings.Find(root.path);
    if (known != nullptr && known->listed) return {DriveState::kDirectory, "", ""};
  }
  return JudgeDriveRoot(drives_->fs(), drive, root.path, root.image_note, seen_folder && !fresh);
}

}  // namespace cord
