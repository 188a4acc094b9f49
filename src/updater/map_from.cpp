// SPDX-License-Identifier: MIT
#include "updater/map_from.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "base/quoted_words.h"
#include "base/text_rules.h"
#include "dos/directory_handles.h"
#include "dos/open_regular.h"
#include "platform/posix_fs.h"

namespace cord {
namespace {

// A configuration is read whole, up to this size.
constexpr std::size_t kMaxConfigBytes = 1 << 20;
constexpr std::size_t kMaxLineBytes = 4096;

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string AtLine(int line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

// "D:" for 'd'.
std::string Letter(char letter) { return {static_cast<char>(letter - 'a' + 'A'), ':'}; }

bool EndsWith(const std::string& text, std::string_view tail) {
  return text.size() > tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One mount or imgmount line taken apart: its options, the words between.
struct MountLine {
  bool image = false;                          // imgmount
  std::map<std::string, std::string> options;  // "-t" -> "cdrom"; a flag -> ""
  std::vector<std::string> words;              // the letter, then the paths
};

// Options that take a value, and flags, of the emulators' mount commands.
bool TakesValue(const std::string& option) {
  static constexpr std::string_view kValued[] = {"-t",  "-label", "-usecd", "-freesize",  "-size",
                                                 "-fs", "-ide",   "-el",    "-reservecyl"};
  for (std::string_view name : kValued) {
    if (option == name) return true;
  }
  return false;
}

bool IsFlag(const std::string& option) {
  static constexpr std::string_view kFlags[] = {
      "-u",    "-ioctl",      "-ioctl_dx", "-ioctl_dio", "-ioctl_mci", "-noioctl",
      "-aspi", "-nocachedir", "-ro",       "-readonly",  "-q"};
  for (std::string_view name : kFlags) {
    if (option == name) return true;
  }
  return false;
}

// `words` (the command dropped) as a MountLine; a reason when not understood.
std::optional<MountLine> TakeApart(bool image, const std::vector<std::string>& words,
                                   std::string* reason) {
  MountLine mount;
  mount.image = image;
  for (std::size_t k = 1; k < words.size(); ++k) {
    const std::string option = Lower(words[k]);
    if (option.size() < 2 || option[0] != '-') {
      mount.words.push_back(words[k]);
    } else if (TakesValue(option)) {
      if (++k == words.size()) {
        *reason = option + " without its value";
        return std::nullopt;
      }
      mount.options[option] = Lower(words[k]);
    } else if (IsFlag(option)) {
      mount.options[option] = "";
    } else {
      *reason = "the option " + words[k] + " is not one the updater knows";
      return std::nullopt;
    }
  }
  return mount;
}

// A path of the line as the host names it; nothing when it cannot be said.
std::optional<std::string> HostPath(std::string path, const std::string& folder,
                                    const std::string& home, std::string* reason) {
  if (path.empty()) {
    *reason = "an empty path";
    return std::nullopt;
  }
  if (path[0] == '~') {
    if (path.size() > 1 && path[1] != '/') {
      *reason = "another user's home directory (" + path.substr(0, path.find('/')) + ")";
      return std::nullopt;
    }
    if (home.empty()) {
      *reason = "a path in the home directory, and HOME is not set";
      return std::nullopt;
    }
    path = home + path.substr(1);
  } else if (path[0] != '/') {
    path = folder + (EndsWith(folder, "/") ? "" : "/") + path;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// What the emulator makes of `mount`: a letter and its host path, or no
// letter (a BIOS drive, a disk image) with `note` saying why, or nothing
// with `reason` when the line is not understood.
std::optional<MountedDrive> Drive(const MountLine& mount, const std::string& folder,
                                  const std::string& home, std::string* note, std::string* reason) {
  if (mount.words.empty()) {
    *reason = "no drive letter";
    return std::nullopt;
  }
  const std::string letter = Lower(mount.words[0]);
  const bool is_letter = (letter.size() == 1 || (letter.size() == 2 && letter[1] == ':')) &&
                         letter[0] >= 'a' && letter[0] <= 'z';
  if (mount.image && !is_letter && letter.size() == 1 && letter[0] >= '0' && letter[0] <= '3') {
    *note = "BIOS drive " + letter + " has no drive letter: not mapped";
    return MountedDrive{};
  }
  if (!is_letter) {
    *reason = "\"" + mount.words[0] + "\" is no drive letter";
    return std::nullopt;
  }
  MountedDrive drive{letter[0], "", 0};
  if (mount.options.count("-u") != 0) {
    if (mount.words.size() != 1) {
      *reason = "-u with a path";
      return std::nullopt;
    }
    return drive;  // unmounted: no target
  }
  if (mount.words.size() < 2) {
    *reason = "no path for " + Letter(drive.letter);
    return std::nullopt;
  }
  const auto type = mount.options.find("-t");
  const std::string kind = type != mount.options.end() ? type->second : "";
  if (mount.image) {
    const std::string first = Lower(mount.words[1]);
    const bool cd_by_name =
        EndsWith(first, ".iso") || EndsWith(first, ".cue") || EndsWith(first, ".bin");
    if (kind == "floppy" || kind == "hdd") {
      *note = Letter(drive.letter) + " is a " + kind +
              " image, which the updater does not read: not mapped";
      return MountedDrive{};
    }
    if (!(kind == "iso" || kind == "cdrom" || (kind.empty() && cd_by_name))) {
      *reason = kind.empty() ? "an image without -t that is no .iso, .cue or .bin"
                             : "-t " + kind + " is not a type the updater knows";
      return std::nullopt;
    }
    if (mount.words.size() > 2) {
      *note = Letter(drive.letter) + " has " + std::to_string(mount.words.size() - 1) +
              " images; the first is mapped (DOSBox changes discs on a key the updater cannot "
              "see)";
    }
  } else {
    if (!(kind.empty() || kind == "dir" || kind == "cdrom" || kind == "floppy")) {
      *reason = "-t " + kind + " is not a type the updater knows";
      return std::nullopt;
    }
    if (mount.words.size() > 2) {
      *reason = "more than one path";
      return std::nullopt;
    }
  }
  std::optional<std::string> path = HostPath(mount.words[1], folder, home, reason);
  if (!path) return std::nullopt;
  drive.target = *path;
  return drive;
}

// The command of an autoexec line: "mount", "imgmount", or anything else.
std::string Command(const std::vector<std::string>& words) {
  if (words.empty()) return "";
  std::string command = Lower(words[0]);
  if (command.starts_with("@")) command.erase(0, 1);
  if (EndsWith(command, ".com")) command.resize(command.size() - 4);
  const std::size_t backslash = command.rfind('\\');
  if (backslash != std::string::npos) command.erase(0, backslash + 1);
  return command;
}

// One line of [autoexec] into `mounts`; `by_letter` the lines mounting each letter.
void ReadAutoexecLine(int number, std::string_view line, const std::string& folder,
                      const std::string& home, std::map<char, MountedDrive>& by_letter,
                      AutoexecMounts& mounts) {
  std::optional<std::vector<std::string>> words = QuotedWords(line);
  if (!words) {
    mounts.mistakes.push_back(AtLine(number, "a quote is not closed"));
    return;
  }
  const std::string command = Command(*words);
  if (command != "mount" && command != "imgmount") return;
  std::string reason;
  std::string note;
  std::optional<MountLine> mount = TakeApart(command == "imgmount", *words, &reason);
  std::optional<MountedDrive> drive =
      mount ? Drive(*mount, folder, home, &note, &reason) : std::nullopt;
  if (!drive) {
    mounts.mistakes.push_back(
        AtLine(number, "not understood (" + reason + "): " + std::string(line.substr(0, 200))));
    return;
  }
  if (!note.empty()) mounts.notes.push_back(AtLine(number, note));
  if (drive->letter == 0) return;
  drive->line = number;
  const auto mounted = by_letter.find(drive->letter);
  if (drive->target.empty()) {
    if (mounted != by_letter.end()) by_letter.erase(mounted);
    return;
  }
  if (mounted != by_letter.end()) {
    mounts.notes.push_back(AtLine(number, Letter(drive->letter) + " is mounted already on line " +
                                              std::to_string(mounted->second.line) +
                                              ", which stays"));
    return;
  }
  by_letter.emplace(drive->letter, *drive);
}

}  // namespace

AutoexecMounts ReadAutoexecMounts(std::string_view config, const std::string& folder,
                                  const std::string& home) {
  AutoexecMounts mounts;
  std::map<char, MountedDrive> by_letter;
  bool autoexec = false;
  int number = 0;
  while (!config.empty()) {
    std::string_view line = TakeLine(&config);
    ++number;
    const std::size_t start = line.find_first_not_of(" \t");
    line = start == std::string_view::npos ? std::string_view() : line.substr(start);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.size() > kMaxLineBytes) {
      if (autoexec) mounts.mistakes.push_back(AtLine(number, "longer than a line of its kind"));
      continue;
    }
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      autoexec = close != std::string_view::npos &&
                 Lower(std::string(line.substr(1, close - 1))) == "autoexec";
      continue;
    }
    if (autoexec) ReadAutoexecLine(number, line, folder, home, by_letter, mounts);
  }
  for (const auto& [letter, drive] : by_letter) mounts.drives.push_back(drive);
  return mounts;
}

namespace {

// The configuration file's text, opened only once seen to be a regular file;
// false with `reason` set.
bool ReadConfiguration(const std::string& path, std::string* text, std::string* reason) {
  HostFs& fs = RealFs();
  const std::string name(LastName(path));
  const int dir = fs.Open(std::string(ParentPath(path)), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    *reason = std::strerror(-dir);
    return false;
  }
  // Only a regular file is opened, without blocking, and checked to be the
  // one whose kind was asked.
  const JudgedFile opened =
      OpenJudged(fs, dir, name.empty() ? "." : name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  fs.Close(dir);
  if (opened.verdict == Judged::kFailed || opened.verdict == Judged::kMissing) {
    *reason = std::strerror(opened.verdict == Judged::kMissing ? ENOENT : opened.error);
    return false;
  }
  if (opened.verdict != Judged::kOpened) {
    *reason = "not a file";
    return false;
  }
  const int fd = opened.fd;
  text->assign(kMaxConfigBytes + 1, '\0');
  std::size_t done = 0;
  ssize_t got = 0;
  while (done < text->size() &&
         (got = fs.ReadAt(fd, text->data() + done, text->size() - done, done)) > 0) {
    done += static_cast<std::size_t>(got);
  }
  fs.Close(fd);
  text->resize(done);
  if (got < 0) *reason = std::strerror(static_cast<int>(-got));
  if (done > kMaxConfigBytes) *reason = "longer than a configuration file (1 MiB)";
  return got >= 0 && done <= kMaxConfigBytes;
}

// The absolute folder of `path`.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
  if (!folder.starts_with("/")) {
    std::string current;
    RealFs().CurrentDirectory(&current);
    folder = folder.empty() ? current : current + "/" + folder;
  }
  return folder;
}

// What is in dosdevices for `letter` (either case): its link's text, or
// `other` set when something that is no link is there; nothing when free.
std::optional<std::string> Existing(int dosdevices, char letter, bool* other) {
  *other = false;
  if (dosdevices < 0) return std::nullopt;
  for (char c : {letter, static_cast<char>(letter - 'a' + 'A')}) {
    const std::string name{c, ':'};
    std::string target;
    if (RealFs().ReadLinkAt(dosdevices, name, &target) == 0) return target;
    FileInfo info;
    if (RealFs().StatAt(dosdevices, name, &info) == 0) {
      *other = true;
      return name;
    }
  }
  return std::nullopt;
}

// Each entry `mounts` needs checked against what is in `dosdevices` (a
// handle, or -ENOENT when there is none yet): the ones to make, or false
// when one that is there leads elsewhere.
bool CheckEntries(const AutoexecMounts& mounts, int dosdevices,
                  std::vector<const MountedDrive*>* missing, std::string* out, std::string* err) {
  bool same = true;
  for (const MountedDrive& drive : mounts.drives) {
    bool other = false;
    const std::string entry = std::string("dosdevices/") + drive.letter + ":";
    const std::optional<std::string> there = Existing(dosdevices, drive.letter, &other);
    if (!there) {
      missing->push_back(&drive);
    } else if (!other && *there == drive.target) {
      *out += entry + " -> " + drive.target + " (there already)\n";
    } else {
      same = false;
      *err += (other ? "dosdevices/" + *there + " is no link" : entry + " leads to " + *there) +
              ", not to " + drive.target + " (line " + std::to_string(drive.line) +
              "): left as it is\n";
    }
  }
  return same;
}

// Makes the entries `missing` in `dosdevices` of `current`, the folder
// first when there is none; false when one cannot be made.
bool MakeEntries(int current, int dosdevices, const std::vector<const MountedDrive*>& missing,
                 std::string* out, std::string* err) {
  HostFs& fs = RealFs();
  int folder = dosdevices;
  if (folder < 0) {
    folder = mkdirat(current, "dosdevices", 0755) == 0 ? 0 : -errno;
    if (folder == 0) *out += "dosdevices/ made\n";
    if (folder == 0) folder = fs.OpenAt(current, "dosdevices", O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  bool made = folder >= 0;
  for (const MountedDrive* drive : missing) {
    const std::string name = std::string(1, drive->letter) + ":";
    if (!made || symlinkat(drive->target.c_str(), folder, name.c_str()) != 0) {
      *err += "cordvane: dosdevices/" + name +
              " cannot be made: " + std::strerror(folder < 0 ? -folder : errno) + "\n";
      made = false;
      break;
    }
    *out += "dosdevices/" + name + " -> " + drive->target + "\n";
  }
  if (folder >= 0 && folder != dosdevices) fs.Close(folder);
  return made;
}

}  // namespace

int MapFromConfiguration(const std::string& config, std::string* out, std::string* err) {
  std::string text;
  std::string reason;
  if (!ReadConfiguration(config, &text, &reason)) {
    *err += "cordvane: the configuration " + config + " cannot be read: " + reason + "\n";
    return 1;
  }
  const char* home = std::getenv("HOME");
  const AutoexecMounts mounts = ReadAutoexecMounts(text, FolderOf(config), home ? home : "");
  for (const std::string& note : mounts.notes) *out += config + " " + note + "\n";
  for (const std::string& mistake : mounts.mistakes) *err += config + " " + mistake + "\n";
  if (mounts.drives.empty() && mounts.mistakes.empty()) {
    *err += config + ": its [autoexec] section mounts no drive letter\n";
  }
  HostFs& fs = RealFs();
  const int current = fs.Open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  const int dosdevices =
      current < 0 ? current : fs.OpenAt(current, "dosdevices", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (current < 0 || (dosdevices < 0 && dosdevices != -ENOENT)) {
    *err += std::string("cordvane: dosdevices in the current directory cannot be used: ") +
            std::strerror(-dosdevices) + "\n";
  }
  std::vector<const MountedDrive*> missing;
  bool ok = CheckEntries(mounts, dosdevices, &missing, out, err) && mounts.mistakes.empty() &&
            !mounts.drives.empty() && current >= 0 && (dosdevices >= 0 || dosdevices == -ENOENT);
  if (!ok && !missing.empty()) *err += "cordvane: nothing was made\n";
  if (ok && !missing.empty()) ok = MakeEntries(current, dosdevices, missing, out, err);
  if (dosdevices >= 0) fs.Close(dosdevices);
  if (current >= 0) fs.Close(current);
  return ok ? 0 : 1;
}

}  // namespace cord
