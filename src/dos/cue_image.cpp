// SPDX-License-Identifier: MIT
#include "dos/cue_image.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/text_rules.h"
#include "dos/cue_sheet.h"
#include "dos/open_regular.h"
#include "dos/raw_sectors.h"

namespace cord {
namespace {

enum class Kind { kOther, kSheet, kBin };

Kind KindByName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = UpperCase(slash == std::string::npos ? path : path.substr(slash + 1));
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".CUE") == 0) return Kind::kSheet;
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".BIN") == 0) return Kind::kBin;
  return Kind::kOther;
}

IsoImage Refused(const std::string& reason) {
  IsoImage image;
  image.status = IsoImage::kNotAnImage;
  image.reason = reason;
  return image;
}

// The raw layout of a BIN without its sheet, from its first sector's sync
// bytes (00 FF*10 00) and mode byte; nothing when it has none.
std::optional<SectorLayout> BinLayout(HostFs& fs, int fd) {
  static constexpr unsigned char kSync[12] = {0,    0xff, 0xff, 0xff, 0xff, 0xff,
                                              0xff, 0xff, 0xff, 0xff, 0xff, 0};
  unsigned char head[16];
  if (fs.ReadAt(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) return std::nullopt;
  if (std::memcmp(head, kSync, sizeof kSync) != 0) return std::nullopt;
  if (head[15] == 1) return kRawMode1;
  if (head[15] == 2) return SectorLayout{0, 0, 2352, 24};
  return std::nullopt;
}

// The sheet's text, read whole from `fd`; false with `reason` set when it is
// too long or a read fails.
bool SheetText(HostFs& fs, int fd, uint64_t size, std::string* text, std::string* reason) {
  if (size > kCueMaxBytes) {
    *reason = "CUE sheet longer than " + std::to_string(kCueMaxBytes / 1024) + " KiB";
    return false;
  }
  text->assign(static_cast<std::size_t>(size), '\0');
  std::size_t done = 0;
  while (done < text->size()) {
    const ssize_t got = fs.ReadAt(fd, text->data() + done, text->size() - done, done);
    if (got < 0) {
      *reason = std::string("CUE sheet cannot be read: ") + std::strerror(static_cast<int>(-got));
      return false;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  text->resize(done);
  return true;
}

// The folder of the last part of `name` (one or more parts, "/" between)
// below the folder `dir`, each folder on the way opened through the one
// above it: its handle or -errno, with the last part in `last_part`. `dir`
// is closed.
int FolderBelow(HostFs& fs, int dir, const std::string& name, std::string* last_part) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = name.find('/', start);
    if (slash == std::string::npos) {
      *last_part = name.substr(start);
      return dir;
    }
    const std::string part = name.substr(start, slash - start);
    const int next = part.empty() ? dir : fs.OpenAt(dir, part, O_PATH | O_CLOEXEC | O_DIRECTORY);
    if (next != dir) fs.Close(dir);
    if (next < 0) return next;
    dir = next;
    start = slash + 1;
  }
}

// The disc of the BIN `sheet` names, looked up in the folder of `sheet_path`.
IsoImage ReadSheetsBin(HostFs& fs, const std::string& sheet_path, const CueSheet& sheet) {
  const std::string at = "CUE sheet line " + std::to_string(sheet.file_line) + ": " + sheet.file;
  const std::size_t slash = sheet_path.rfind('/');
  const std::string folder = sheet.file[0] == '/'         ? "/"
                             : slash == std::string::npos ? "."
                                                          : sheet_path.substr(0, slash + 1);
  const int dir = fs.Open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Refused(at + " cannot be looked up: " + std::strerror(-dir));
  std::string last;
  const int folder_fd = FolderBelow(fs, dir, sheet.file, &last);
  if (folder_fd < 0) {
    return Refused(at + (folder_fd == -ENOENT
                             ? " does not exist"
                             : std::string(" cannot be read: ") + std::strerror(-folder_fd)));
  }
  // Only a regular file is opened, without blocking, and checked to be the
  // one whose kind was asked.
  const JudgedFile opened =
      OpenJudged(fs, folder_fd, last.empty() ? "." : last, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  fs.Close(folder_fd);
  if (opened.verdict == Judged::kMissing) return Refused(at + " does not exist");
  if (opened.verdict == Judged::kFailed) {
    return Refused(at + " cannot be read: " + std::strerror(opened.error));
  }
  if (opened.verdict != Judged::kOpened) return Refused(at + " is not a file");
  const FileInfo info = opened.info;
  const int fd = opened.fd;
  RawSectors track(fs, fd, info.size, sheet.layout);
  IsoImage image = ReadIsoVolume(track);
  fs.Close(fd);
  if (image.status == IsoImage::kNotAnImage) image.reason = at + ": data track holds no CD image";
  return image;
}

}  // namespace

std::optional<IsoImage> ReadCueOrBinImage(HostFs& fs, const std::string& entry, int fd,
                                          const FileInfo& info) {
  // `entry` was opened with no link followed: its own name tells the kind.
  const std::string& named = entry;
  const Kind kind = KindByName(named);
  if (kind == Kind::kBin) {
    const std::optional<SectorLayout> layout = BinLayout(fs, fd);
    if (!layout) return std::nullopt;
    RawSectors track(fs, fd, info.size, *layout);
    return ReadIsoVolume(track);
  }
  if (kind != Kind::kSheet) return std::nullopt;
  std::string text;
  std::string reason;
  if (!SheetText(fs, fd, info.size, &text, &reason)) return Refused(reason);
  const CueSheet sheet = ReadCueSheet(text);
  if (!sheet.read) return Refused("CUE sheet " + sheet.reason);
  return ReadSheetsBin(fs, named, sheet);
}

}  // namespace cord
