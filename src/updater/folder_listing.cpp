// SPDX-License-Identifier: MIT
#include "updater/folder_listing.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/cp437.h"
#include "base/drive_letter.h"
#include "base/failure.h"
#include "dos/dos_listing.h"
#include "records/start_directory.h"

namespace cord {
namespace {

// The line for a folder that was not listed; `root` is the drive's host root.
std::string WhyNotListed(const DosListing& listing, std::string_view typed,
                         const std::string& root) {
  const std::string drive = std::string(1, DriveLetter(listing.drive)) + ":";
  const std::string folder = HostTextToCp437(listing.folder.empty() ? typed : listing.folder);
  switch (listing.status) {
    case DosListing::kNoDrive: return drive + " has no entry in dosdevices";
    case DosListing::kEmptyDrive:
      return "drive " + drive + " is empty: " + HostTextToCp437(root) +
             (listing.reason == "missing"   ? " does not exist"
              : listing.reason == "no disc" ? " holds no disc"
                                            : " is " + HostTextToCp437(listing.reason));
    case DosListing::kUnreadable:
      return folder + " cannot be read (" + HostTextToCp437(listing.reason) + ")";
    case DosListing::kNotAFolder: return folder + " is a file, not a folder";
    case DosListing::kNotFound:
      return folder + " does not exist" +
             (listing.reason.empty() ? "" : " (" + HostTextToCp437(listing.reason) + ")");
    case DosListing::kListed: break;
  }
  return {};
}

}  // namespace

int WriteFolderListing(DosDrives& drives, Console& console, std::string_view dos_path) {
  const DosListing listing = ListDosFolder(drives, dos_path);
  if (listing.status != DosListing::kListed) {
    console.WriteWholeLine(
        WhyNotListed(listing, dos_path, drives.facts().Root(listing.drive).value_or("")));
    return 1;
  }
  if (!listing.volume_label.empty()) {
    console.WriteWholeLine(std::string("Volume in drive ") + DriveLetter(listing.drive) + " is " +
                           listing.volume_label);
  }
  for (const DosFolderName& name : listing.names) {
    std::string line = name.shown + (name.folder ? "\\" : "");
    if (name.host != name.shown) {
      line.resize(std::max<std::size_t>(line.size() + 1, 13), ' ');
      line += " " + HostTextToCp437(name.host);
    }
    console.WriteWholeLine(line);
  }
  if (listing.names.empty()) {
    console.WriteWholeLine(HostTextToCp437(listing.folder) + " holds no names");
    // An empty root is an empty drive.
    if (listing.folder.size() <= 3) return 1;
  }
  return 0;
}

int RunFolderListing(HostFs& fs, Console& console, std::string_view dos_path) {
  std::optional<DosDrives> drives = OpenStartDirectory(fs, console);
  if (!drives) return 1;
  try {
    return WriteFolderListing(*drives, console, dos_path);
  } catch (const Failure& failure) {
    console.WriteWholeLine(HostTextToCp437(std::string(dos_path)) +
                           " cannot be listed: " + FailureMessage(failure.number()));
    return 1;
  }
}

}  // namespace cord
