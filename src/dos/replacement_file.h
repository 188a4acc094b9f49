// SPDX-License-Identifier: MIT
// Whole new files that replace the old one only when committed, every call
// made through the handle of the target's directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos_drives.h"
#include "dos/output_file.h"
#include "dos/probed_file.h"

namespace cord {

class ReplacementDirectory;

// A whole new file that replaces the old one only when committed: until then
// the old file keeps its bytes, and a failure, a kill or a termination leaves
// it as it was and no new file behind. A symbolic link is followed so that
// the link stays, and the old file's permission bits are kept.
//
// Where the new content is prepared:
// - unnamed, beside the target (O_TMPFILE: ext4, xfs, btrfs, tmpfs): it gets
//   a name only when committed, a hidden ".NAME.cordvane-XXXXXXXX" renamed over the
//   target by the next call, so a kill leaves nothing, but for a kill that
//   falls between those two calls; the run has the file open until then,
//   and a later run removes such a name at once when nobody has it open (a
//   write lease is granted);
// - named ".NAME.cordvane-XXXXXXXX" beside the target, where the file system has no
//   unnamed files (vfat, CIFS, NFS): a termination signal removes it, a kill
//   leaves it, and a later run removes such files once ten minutes old;
// - elsewhere (an unnamed file in /tmp) when the target's directory takes no
//   new name but the target itself may be written: committing then rewrites
//   the target in place, which is not all-or-nothing.
// A target that exists and that the effective user may not write is failure
// 75 (70 on a read-only medium) before anything is prepared.
//
// The files begun in one directory share it: its names are listed once for
// the leftovers (or taken from the drive layer's listing), and it is synced
// once, by the commit that leaves no file begun there uncommitted (or when
// the last one is dropped), so that the renames last.
class ReplacementFile : public OutputFile {
 public:
  // When the new file is made (output_file.h).
  using Begin = OutputBegin;
  // Begins the new file; failures as creating a file (76 for a missing
  // directory, 75, 70, 61, 67, 71, 64, 68). The target is checked for
  // writing at once, however `begin` is.
  ReplacementFile(DosDrives& drives, std::string_view dos_name, Begin begin = Begin::kAtOnce);
  // Removes the new file unless it was committed.
  ~ReplacementFile() override;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Tells that the new content differs from the old file's, so that a file
  // begun when written does not read the old one to compare.
  void ExpectChange() override { compare_ = false; }
  // Lets the buffer hold `bytes`, the size the new file is expected to have
  // (up to kLargestBuffer), so that it is written in as few calls.
  void ExpectSize(uint64_t bytes) override;
  // Appends bytes (buffered); failure 61 when the disk is full.
  void Write(std::string_view bytes) override;
  void WriteByte(uint8_t byte) {
    buffer_.push_back(static_cast<char>(byte));
    if (buffer_.size() >= capacity_) Flush();
  }
  // Finish writes out what is buffered and syncs the new file to disk: every
  // failure of writing it (61 on a full disk) comes here, and only putting
  // it in place is left for Commit. Several files can so be finished before
  // any one replaces its old file.
  // FinishWith appends `last`, the new file's last bytes, and finishes. A file that is
  // all in `last` (or all in the buffer) is written in the one call that
  // also makes it lasting, where the host has such a call, and so needs no
  // fsync: the common case, a screen or a group file written whole.
  void FinishWith(std::string_view last) override;
  // Finishes the file if that is not done yet, and puts it in place of the
  // target. The caller holds termination signals around the commits that
  // belong together (termination.h). False, with nothing put in place,
  // where PublishOnlyOver was told and the target is another file now: it is
  // asked just before the rename, or under the lock of an in-place rewrite.
  bool Commit() override;

  // The target as the lookup found it when this file was begun.
  OutputSeen Seen() const override { return begun_; }
  void PublishOnlyOver(const OutputSeen& seen) override { seen_ = seen; }
  // True while the target, asked through its directory's handle, is the
  // file told: no other run has put its own in place meanwhile.
  bool StillAsSeen() override;
  bool Unchanged() const override { return unchanged_; }

  // True when committing rewrites the target in place.
  bool in_place() const { return kind_ == Kind::kInPlace; }

 private:
  // Bytes gathered before one write to the host when the size of the new
  // file is not known (16 KB, as InputFile reads).
  static constexpr std::size_t kWriteBuffer = 16384;

  enum class Kind { kUnnamed, kNamed, kInPlace };

  // Makes the new file: beside the target, or elsewhere for an in-place
  // rewrite; once.
  void MakeNewFile();
  // True when the target holds just `content`, asked of the host only when
  // its size is that of `content`.
  bool TargetHolds(std::string_view content);
  // Makes the new file beside the target; returns the host's error, or 0.
  // `exists` tells that the target exists.
  int CreateBeside(bool exists);
  // Makes a hidden ".NAME.cordvane-XXXXXXXX" file beside the target, noted for the
  // termination handler; returns the host's error, or 0.
  int CreateNamed();
  // Opens the target with `flags` by the judged open (open_regular.h): 0 or
  // the host's error (ELOOP where it is no longer the regular file the
  // lookup saw, EISDIR for a directory, EWOULDBLOCK for another program's
  // lease, held past the bounded wait when `patient`).
  int OpenTarget(int flags, int* fd, bool patient);
  // Makes the new content's file in /tmp, for an in-place rewrite.
  bool CreateElsewhere();
  // Removes the ".NAME.cordvane-XXXXXXXX" files older runs left beside the target.
  void RemoveLeftovers();
  // Removes the regular file `name` of the target's directory (as `seen` by
  // lstat) unless someone (a live run) has it open.
  void RemoveIfNotBeingWritten(const std::string& name, const FileInfo& seen);
  void Flush();
  // Writes `bytes` to the new file at once; returns 0 or the host's errno
  // (ENOSPC for a write that stores nothing).
  int WriteOut(std::string_view bytes);
  // Writes `whole`, all the new file holds, with the host's lasting write:
  // true when that took it all. False where the host has no such write
  // (nothing is written then) or when it came back short (the rest is then
  // written as usual, for the fsync to make lasting).
  bool WriteLasting(std::string_view whole);
  // The three ways of putting the new file in place.
  // Each false, having put nothing in place, for a target no longer seen_.
  bool LinkAndRename();
  bool RenameNamed();
  bool RewriteInPlace();
  // Raises the failure for host error `error` on the target.
  [[noreturn]] void FailOn(int error);

  DosDrives& drives_;
  HostFs& fs_;
  std::string dos_name_;
  Kind kind_ = Kind::kUnnamed;
  int fd_ = -1;
  bool finished_ = false;
  bool made_ = false;       // the new file is made
  bool exists_ = false;     // the target exists
  bool unchanged_ = false;  // the new content is the target's: nothing to commit
  bool compare_ = true;     // a content begun when written is compared with the target's
  // The target as the lookup found it (mode, owner), when it asked the host.
  std::optional<FileInfo> old_;
  OutputSeen begun_;  // the target when this file was begun
  OutputSeen seen_;   // the only target to replace, as told (any, unless told)
  // The new file was made with its final permission bits and owner.
  bool mode_given_ = false;
  // The target's directory, shared with the other files begun there (none
  // for an in-place rewrite), until this file is committed or dropped.
  std::shared_ptr<ReplacementDirectory> directory_;
  std::size_t capacity_ = kWriteBuffer;  // of buffer_
  std::string temp_name_;                // the named new file (kNamed), in the target's directory
  int note_ = -1;                        // its note for the termination handler
  std::string target_path_;              // host path to replace (links followed), for the sysop
  // The handle of the target's directory (the drives hold it) and the
  // target's name there: every call on the target goes through them.
  int directory_fd_ = -1;
  std::string target_name_;
  uint64_t written_ = 0;  // bytes of the new content
  std::string buffer_;
  bool committed_ = false;
};

}  // namespace cord
