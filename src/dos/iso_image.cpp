// SPDX-License-Identifier: MIT
#include "dos/iso_image.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/text_rules.h"
#include "dos/archive_library.h"
#include "dos/dos_short_names.h"
#include "dos/iso_name_screen.h"
#include "dos/iso_volume_guard.h"

namespace cord {
namespace {

// Bytes asked of the host per read: directory records come in 2048-byte
// sectors, and a skip over file data drops what a read brought in beyond it.
constexpr std::size_t kReadBlock = 16384;

// The disc as libarchive's reader callbacks see it: reads at an offset of
// ours, skips that only move it.
struct Source {
  DiscVolume* volume = nullptr;
  uint64_t offset = 0;
  uint64_t size = 0;  // 0 when the host does not tell (a device)
  uint64_t bytes_read = 0;
  uint64_t bytes_fed = 0;  // handed to libarchive, from the head or read
  int error = 0;           // errno of a failed read
  bool over_limit = false;
  std::vector<IsoPatch> patches;  // the volume as GuardVolume presents it
  IsoNameScreen screen;           // names DOS cannot reach made unreachable
  std::unique_ptr<char[]> buffer{new char[kReadBlock]};
  // The image's first bytes, read once with its volume descriptors: the
  // reader's first blocks (the system area, the descriptors, most root
  // folders) are served from here without a call.
  std::string head;
};

la_ssize_t ReadBlock(archive* reader, void* data, const void** block) {
  Source& source = *static_cast<Source*>(data);
  // Refused past the budget before libarchive holds more: its own memory
  // stays bounded and never runs out (iso_image.h).
  if (source.bytes_read >= kIsoMaxReadBytes || source.bytes_fed >= kIsoMaxRecordBytes) {
    source.over_limit = true;
    Libarchive()->set_error(reader, EFBIG, "directory records past the read limit");
    return ARCHIVE_FATAL;
  }
  ssize_t count = 0;
  if (source.offset < source.head.size()) {
    count =
        static_cast<ssize_t>(std::min<uint64_t>(kReadBlock, source.head.size() - source.offset));
    std::memcpy(source.buffer.get(), source.head.data() + source.offset,
                static_cast<std::size_t>(count));
  } else {
    count = source.volume->ReadAt(source.buffer.get(), kReadBlock, source.offset);
    if (count > 0) source.bytes_read += static_cast<uint64_t>(count);
  }
  if (count < 0) {
    source.error = static_cast<int>(-count);
    Libarchive()->set_error(reader, source.error, "read failed");
    return ARCHIVE_FATAL;
  }
  // Each block ends at a sector's end where it can, so that every record
  // is screened whole.
  const uint64_t past = (source.offset + static_cast<uint64_t>(count)) % IsoNameScreen::kSector;
  if (static_cast<uint64_t>(count) > past) count -= static_cast<ssize_t>(past);
  ApplyPatches(source.patches, source.offset, source.buffer.get(), static_cast<std::size_t>(count));
  source.screen.Screen(source.offset, source.buffer.get(), static_cast<std::size_t>(count));
  source.offset += static_cast<uint64_t>(count);
  source.bytes_fed += static_cast<uint64_t>(count);
  *block = source.buffer.get();
  return count;
}

la_int64_t SkipBytes(archive*, void* data, la_int64_t request) {
  Source& source = *static_cast<Source*>(data);
  // Past the end too: a copy may lack a file's data, which is never read,
  // and what must be read there answers the end of the image.
  if (request <= 0) return 0;
  source.offset += static_cast<uint64_t>(request);
  return request;
}

// One name of a path as DOS shows it: upper case, the version and one
// trailing dot dropped (`ABCDEFGHIJKL..;1` shows as `ABCDEFGH.`, as in DOSBox;
// libarchive drops both of a `;1` name itself); empty for a name DOS could
// not show or a DOS path could not hold (control bytes, "\", dots only, as
// spelled or as shown).
std::string DosPart(std::string_view part) {
  if (std::size_t version = part.find(';'); version != std::string_view::npos) {
    part = part.substr(0, version);
    if (!part.empty() && part.back() == '.') part.remove_suffix(1);
  }
  if (part.find_first_not_of('.') == std::string_view::npos) return {};
  for (unsigned char c : part) {
    if (c < 0x20 || c == 0x7f || c == '\\') return {};
  }
  // The name as shown may be cut to dots only (`............AB`).
  std::string shown = IsoShownName(UpperCase(part));
  if (shown.find_first_not_of('.') == std::string::npos) return {};
  return shown;
}

// The tree being built, with what keeps it bounded.
class TreeBuilder {
 public:
  // Adds the entry at libarchive's `pathname` ("A/B/C.TXT"); false with
  // `reason` set when the disc passes a limit.
  bool Add(std::string_view pathname, bool directory, std::string* reason);
  IsoTree Finish();

 private:
  // Puts `name` into the listing of `folder` once; `type` becomes the type
  // it has there, the first one noted.
  bool Note(const std::string& folder, const std::string& name, unsigned char* type,
            std::string* reason);

  IsoTree tree_;
  std::map<std::string, unsigned char, std::less<>>
      seen_;  // the names noted by DOS path, with their types
};

bool TreeBuilder::Add(std::string_view pathname, bool directory, std::string* reason) {
  std::string folder;
  std::size_t depth = 0;
  while (!pathname.empty()) {
    std::size_t slash = pathname.find('/');
    std::string_view raw = pathname.substr(0, slash);
    pathname = slash == std::string_view::npos ? std::string_view() : pathname.substr(slash + 1);
    if (raw.empty() || raw == ".") continue;
    std::string part = DosPart(raw);
    if (part.empty()) return true;  // a name DOS cannot reach, nor anything below it
    if (++depth > kIsoMaxDepth) {
      *reason = "cannot be read: folders nested too deep";
      return false;
    }
    const bool last = pathname.empty();
    const unsigned char wanted = last && !directory ? DT_REG : DT_DIR;
    unsigned char type = wanted;
    if (!Note(folder, part, &type, reason)) return false;
    if (type != wanted) return true;  // a file and a folder of one name: the first stays
    folder = folder.empty() ? part : folder + "\\" + part;
  }
  return true;
}

bool TreeBuilder::Note(const std::string& folder, const std::string& name, unsigned char* type,
                       std::string* reason) {
  std::string path = folder.empty() ? name : folder + "\\" + name;
  auto [noted, added] = seen_.try_emplace(path, *type);
  if (!added) {
    *type = noted->second;
    return true;
  }
  if (seen_.size() > kIsoMaxEntries) {
    *reason = "cannot be read: more names than a disc holds";
    return false;
  }
  std::vector<DirEntry>& listing = tree_.listings[folder];
  if (listing.size() >= HostFs::kMostListed) {
    *reason = "cannot be read: a folder holds more than " + std::to_string(HostFs::kMostListed) +
              " names, more than a FAT folder holds";
    return false;
  }
  listing.push_back(DirEntry{name, *type});
  if (*type == DT_DIR) tree_.listings.try_emplace(path);
  return true;
}

IsoTree TreeBuilder::Finish() {
  tree_.listings.try_emplace("");
  for (auto& [folder, listing] : tree_.listings) {
    std::sort(listing.begin(), listing.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  }
  return std::move(tree_);
}

// Why reading stopped, from what the callbacks saw and libarchive said.
void Classify(const Source& source, archive* reader, bool opened, IsoImage* image) {
  if (source.error == ENOMEDIUM) {
    image->status = IsoImage::kNoDisc;
    image->reason = "no disc";
  } else if (source.error != 0) {
    image->status = IsoImage::kUnreadable;
    image->reason = std::string("cannot be read: ") + std::strerror(source.error);
  } else if (source.over_limit) {
    image->status = IsoImage::kUnreadable;
    image->reason = "cannot be read: more than " + std::to_string(kIsoMaxRecordBytes >> 20) +
                    " MB of folder records, more than a disc's folders are read";
  } else if (!opened) {
    image->status = IsoImage::kNotAnImage;
    image->reason = "not a CD image";
  } else {
    const char* said = Libarchive()->error_string(reader);
    image->status = IsoImage::kUnreadable;
    image->reason = std::string("cannot be read: ") + (said != nullptr ? said : "damaged volume");
  }
}

// Tells `screen` where the primary volume's root folder lies (bytes 156-189
// of its descriptor: the root's directory record).
void ScreenRootFolder(std::string_view descriptors, IsoNameScreen& screen) {
  for (std::size_t at = 0; at + 2048 <= descriptors.size(); at += 2048) {
    const auto* sector = reinterpret_cast<const unsigned char*>(descriptors.data() + at);
    if (std::string_view(descriptors.data() + at + 1, 5) != "CD001" || sector[0] == 255) return;
    if (sector[0] != 1) continue;
    auto little = [&](std::size_t i) {
      return static_cast<uint64_t>(sector[i]) | static_cast<uint64_t>(sector[i + 1]) << 8 |
             static_cast<uint64_t>(sector[i + 2]) << 16 |
             static_cast<uint64_t>(sector[i + 3]) << 24;
    };
    screen.Folder(little(156 + 2), little(156 + 10));
    return;
  }
}

// Reads the volume descriptors and checks them (iso_volume_guard.h): false
// with `image` telling why when the disc is refused before libarchive reads.
bool Guard(Source& source, IsoImage* image) {
  // The system area and the descriptors in one read, kept for the reader.
  std::string& head = source.head;
  head.assign(kIsoDescriptorsOffset + kIsoDescriptorBytes, '\0');
  ssize_t count = source.volume->ReadAt(head.data(), head.size(), 0);
  if (count < 0) {
    head.clear();
    source.error = static_cast<int>(-count);
    Classify(source, nullptr, false, image);
    return false;
  }
  source.bytes_read += static_cast<uint64_t>(count);
  head.resize(static_cast<std::size_t>(count));
  const std::string_view descriptors = head.size() > kIsoDescriptorsOffset
                                           ? std::string_view(head).substr(kIsoDescriptorsOffset)
                                           : std::string_view();
  IsoGuard guard = GuardVolume(descriptors, source.size);
  if (guard.refused) {
    image->status = IsoImage::kUnreadable;
    image->reason = guard.reason;
    image->bytes_read = source.bytes_read;
    return false;
  }
  source.patches = std::move(guard.patches);
  ScreenRootFolder(descriptors, source.screen);
  return true;
}

// The label of the primary volume among `descriptors` (2048 bytes each, from
// sector 16): type 1, "CD001", the label at bytes 40 to 71, blank padded.
std::string VolumeLabel(std::string_view descriptors) {
  for (std::size_t at = 0; at + 72 <= descriptors.size(); at += 2048) {
    const std::string_view descriptor = descriptors.substr(at, 72);
    if (descriptor.substr(1, 5) != "CD001") return {};
    if (descriptor[0] == '\xff') return {};  // the terminator
    if (descriptor[0] != 1) continue;
    std::string label(descriptor.substr(40, 32));
    label.erase(label.find_last_not_of(" \0") + 1);
    for (char& c : label) {
      if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return label;
  }
  return {};
}
// An image file or a disc device holding the volume's sectors as they are.
class PlainVolume : public DiscVolume {
 public:
  PlainVolume(HostFs& fs, int fd, uint64_t size) : fs_(fs), fd_(fd), size_(size) {}
  ssize_t ReadAt(void* buffer, std::size_t size, uint64_t offset) override {
    return fs_.ReadAt(fd_, buffer, size, offset);
  }
  uint64_t Size() const override { return size_; }

 private:
  HostFs& fs_;
  int fd_;
  uint64_t size_;
};

}  // namespace

std::string IsoShownName(std::string_view name) {
  constexpr std::size_t kShownBytes = 12;
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot <= 8) return std::string(name.substr(0, kShownBytes));
  const std::string_view extension = name.substr(dot + 1);
  std::string shown = std::string(name.substr(0, 8)) + ".";
  if (dot == 9 && extension.size() == 3) {
    shown += {extension[1], extension[2], extension[2]};  // `ABCDEFGHI.TXT` ABCDEFGH.XTT
  } else if (dot == 9 && extension.size() == 4) {
    shown += {extension[0], extension[2], extension[2]};  // `ABCDEFGHI.PQRS` ABCDEFGH.PRR
  } else if (dot == 10 && extension.size() == 3) {
    shown += {extension[2], extension[1], extension[2]};  // `ABCDEFGHIJ.PQR` ABCDEFGH.RQR
  } else {
    shown += extension.substr(0, 3);
  }
  return shown;
}

const DirEntry* FindOnDisc(const std::vector<DirEntry>& listing, std::string_view typed) {
  const std::string wanted = CutDosName(typed);
  if (wanted.empty()) return nullptr;
  for (const DirEntry& entry : listing) {
    if (entry.name == wanted) return &entry;
  }
  return nullptr;
}

IsoImage ReadIsoImage(HostFs& fs, int fd, const FileInfo* known) {
  FileInfo info;
  if (known != nullptr) info = *known;
  uint64_t size = 0;
  if ((known != nullptr || fs.FileStat(fd, &info) == 0) && S_ISREG(info.mode)) size = info.size;
  PlainVolume volume(fs, fd, size);
  return ReadIsoVolume(volume);
}

IsoImage ReadIsoVolume(DiscVolume& volume) {
  IsoImage image;
  Source source;
  source.volume = &volume;
  source.size = volume.Size();
  if (!Guard(source, &image)) return image;

  const ArchiveLibrary* lib = Libarchive();
  if (lib == nullptr) {
    image.reason = "cannot be read: libarchive13 is not installed";
    return image;
  }
  std::unique_ptr<archive, decltype(&archive_read_free)> reader(lib->read_new(), lib->read_free);
  if (!reader) {
    image.reason = "cannot be read: out of memory";
    return image;
  }
  archive* a = reader.get();
  lib->support_format_iso9660(a);
  lib->set_options(a, "iso9660:!joliet,iso9660:!rockridge");
  lib->set_read_callback(a, ReadBlock);
  lib->set_skip_callback(a, SkipBytes);
  lib->set_callback_data(a, &source);
  if (lib->open1(a) != ARCHIVE_OK) {
    Classify(source, a, false, &image);
    image.bytes_read = source.bytes_read;
    return image;
  }
  TreeBuilder builder;
  for (;;) {
    archive_entry* entry = nullptr;
    int answer = lib->next_header(a, &entry);
    if (answer == ARCHIVE_EOF) break;
    const char* name = answer >= ARCHIVE_WARN ? lib->entry_pathname(entry) : nullptr;
    if (name == nullptr) {
      Classify(source, a, true, &image);
      image.bytes_read = source.bytes_read;
      return image;
    }
    if (!builder.Add(name, lib->entry_filetype(entry) == AE_IFDIR, &image.reason)) {
      image.status = IsoImage::kUnreadable;
      image.bytes_read = source.bytes_read;
      return image;
    }
  }
  image.status = IsoImage::kRead;
  image.tree = builder.Finish();
  if (source.head.size() > kIsoDescriptorsOffset)
    image.tree.volume_label =
        VolumeLabel(std::string_view(source.head).substr(kIsoDescriptorsOffset));
  image.bytes_read = source.bytes_read;
  return image;
}

}  // namespace cord
