// SPDX-License-Identifier: MIT
// The file kinds of the DOS drive layer: sequential input with its 1Ah end,
// random-access files of fixed records, the presence probe's open and close,
// and whole new files that replace the old one only when committed.
//
// Host errors become failure numbers by the one table in host_errors.cpp;
// reading at the end is 62 and a write that stores nothing 61. The failures
// of input and record files carry the detail of what failed. All I/O is
// buffered, and every host call goes through the drives' HostFs.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos_drives.h"

namespace cord {

// The most a file kind buffers: a file that small is read or written in one
// call, a larger one in pieces of this size, so memory stays the same
// whatever the size of a file.
constexpr std::size_t kLargestBuffer = 128 * 1024;

// The presence probe's open for sequential reading and its close; throws the
// failure the open meets.
void OpenAndClose(DosDrives& drives, std::string_view dos_name);
// The same without throwing: returns the failure number, 0 when it opened.
int TryOpenAndClose(DosDrives& drives, std::string_view dos_name);

// A file the presence probe found and kept open for the read that follows it
// (the settings, the drive table, the catalogue), so that reading it costs no
// second open and no close between. Closed when dropped unread.
class ProbedFile {
 public:
  // How much of the file the probe reads: the files probed so are small,
  // and a read this long takes them whole.
  static constexpr std::size_t kHead = 16384;

  ProbedFile() = default;
  ProbedFile(HostFs& fs, int fd, HostName host) : fs_(&fs), fd_(fd), host_(std::move(host)) {}
  ProbedFile(ProbedFile&& other) noexcept
      : fs_(other.fs_),
        fd_(std::exchange(other.fd_, -1)),
        host_(std::move(other.host_)),
        head_(std::move(other.head_)),
        head_size_(std::exchange(other.head_size_, 0)) {}
  ProbedFile& operator=(ProbedFile&& other) noexcept;
  ~ProbedFile();

  // Reads the first kHead bytes, the start of the read that follows, so the
  // probe itself meets a directory standing as the file. Returns 0, or
  // EISDIR for a directory; another host error is left for the reader,
  // which meets it again on its own read and tells it.
  int ReadHead();

  // The name as the probe resolved it, with what the run knows of the file.
  const HostName& host() const { return host_; }
  HostFs& fs() const { return *fs_; }
  // True once ReadHead has read the first bytes (until TakeHead); head() are
  // those bytes, whole() says they are all the file holds (the read came
  // back short).
  bool head_read() const { return head_ != nullptr; }
  std::string_view head() const { return {head_.get(), head_size_}; }
  bool whole() const { return head_read() && head_size_ < kHead; }
  // The buffer of head(), kHead bytes, now the caller's: head_read() is then
  // false.
  std::unique_ptr<char[]> TakeHead() { return std::move(head_); }
  // The descriptor, now the caller's to close.
  int Release() { return std::exchange(fd_, -1); }

 private:
  HostFs* fs_ = nullptr;
  int fd_ = -1;
  HostName host_;
  std::unique_ptr<char[]> head_;  // null until ReadHead has read
  std::size_t head_size_ = 0;
};

// The probe's open, the file kept open in `file`: returns the failure number
// as TryOpenAndClose does, 0 when it opened.
int TryOpenToRead(DosDrives& drives, std::string_view dos_name, ProbedFile* file);

// A file read byte by byte to its end: its physical end or its first 1Ah byte.
class InputFile {
 public:
  // Opens for reading; failures 53, 76, 64, 68, 75 (also for a directory) and
  // so on. `spare` bytes more are kept in the buffer for a caller that builds
  // its output there (front()).
  InputFile(DosDrives& drives, std::string_view dos_name, std::size_t spare = 0);
  // Reads the file a probe kept open.
  explicit InputFile(ProbedFile&& file);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // True at the physical end or at a 1Ah byte. Inline while the buffer
  // holds the next byte: the screen merge asks after every byte.
  bool AtEnd() {
    if (pos_ < stop_) return false;
    return AtEndSlow();
  }
  // The next byte; failure 62 at the end.
  uint8_t ReadByte() {
    if (pos_ < stop_) return static_cast<uint8_t>(buffer_[pos_++]);
    return ReadByteSlow();
  }
  // Up to `max` bytes before the end, into `out`; returns how many (0 at the end).
  std::size_t Read(char* out, std::size_t max);
  // The bytes buffered before the end without taking them (reading from the
  // file when the buffer is used up); empty only at the end.
  std::string_view Buffered();
  // Takes `n` bytes of those Buffered gave.
  void Skip(std::size_t n) { pos_ += n; }

  // The file's size as the host last told it in this run, if it did.
  std::optional<uint64_t> known_size() const { return known_size_; }

  // For a caller that builds its output in the buffer, which saves the
  // memory of a copy: true once the buffer holds the whole rest of the file
  // (a read came back short, at its known size if the host told one), so that the bytes
  // Buffered gives stay where they are until the file is closed.
  bool whole() const { return at_size_; }
  // The buffer's first byte.
  char* front() { return buffer_.get(); }
  // How far from front() the buffer may then be overwritten: up to the first
  // byte not taken yet, or all of it (the spare bytes too) once AtEnd has
  // told the end, which it then no longer looks at.
  char* writable_end() { return buffer_.get() + (ended_ ? capacity_ : pos_); }

 private:
  // The 1Ah byte that ends a DOS text file.
  static constexpr char kEndOfFile = 0x1A;
  // The buffer for a file of unknown size: most templates fit it, so they
  // are read in one call that comes back short, and it stays below the
  // allocator's 128 KB limit for fresh mappings, which cost a call each way
  // and a fresh page for every 4 KB touched.
  static constexpr std::size_t kBuffer = 120 * 1024;

  // Sizes the buffer for the file, with `spare` bytes more.
  void MakeBuffer(std::size_t spare);
  bool Fill();
  // Takes the `n` bytes a read just put in the buffer; false at the end.
  bool Took(std::size_t n);
  bool AtEndSlow();
  uint8_t ReadByteSlow();

  HostFs& fs_;
  std::optional<uint64_t> known_size_;
  int fd_ = -1;
  std::string name_;  // the DOS name opened, for the detail of a failure
  // One byte more than a file of known size, up to kLargestBuffer (which a
  // file of unknown size gets): a read that comes back short of it has met
  // the end, so no read is spent on hearing so.
  std::size_t capacity_ = kBuffer;
  std::unique_ptr<char[]> buffer_;
  uint64_t read_ = 0;       // bytes read from the file so far
  bool at_size_ = false;    // a short read met the end (at the known size, if any)
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::size_t stop_ = 0;  // the buffer's first 1Ah byte, or len_ (found once a fill)
  bool ended_ = false;    // a 1Ah byte was met or the file is exhausted
};

// A random-access file of fixed-length records numbered from 1.
class RecordFile {
 public:
  // Opens for reading and writing. With `create`, an absent file is created
  // empty (as the DOS open does); without it, an absent file reads as length 0
  // and nothing is created.
  RecordFile(DosDrives& drives, std::string_view dos_name, std::size_t record_length, bool create);
  // Reads the file a probe kept open (for reading only).
  RecordFile(ProbedFile&& file, std::size_t record_length);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // The file's length in bytes, asked of the open file (once).
  uint64_t Length();
  // Record k (from 1); the part beyond the end of the file reads as NUL bytes.
  std::string ReadRecord(uint64_t k);
  // All bytes of the file; of a file longer than `most` bytes only the first
  // most + 1, so that the caller tells it is too long without the memory.
  std::string ReadAll(uint64_t most = std::numeric_limits<uint64_t>::max());
  const HostName& name() const { return name_; }

  // --- The length the run last heard of without a call where the lookup
  // told it, else Length(): for a size check before the bytes are read.
  uint64_t KnownLength() { return known_length_ ? *known_length_ : Length(); }

 private:
  // Throws the failure of a read that met host error `error`, with its detail.
  [[noreturn]] void FailReading(int error) const;
  // Opens the file as Resolve and open would, without creating it; false
  // when that is not had in one try (the name to be resolved, the file
  // missing or not to be opened for writing), which the caller then does.
  bool OpenAtOnce(DosDrives& drives, std::string_view dos_name);

  HostFs& fs_;
  int fd_ = -1;
  std::size_t record_length_;
  std::optional<uint64_t> length_;  // once asked of the open file
  // The length the run last heard of (the lookup's own lstat or fstat):
  // ReadAll reads to it and stops at a short read there.
  std::optional<uint64_t> known_length_;
  HostName name_;
  // The first bytes, when the probe read them, and whether they are all the
  // file holds: reads within them cost no call.
  std::string head_;
  bool whole_ = false;
};

// A whole new file that replaces the old one only when committed: until then
// the old file keeps its bytes, and a failure, a kill or a termination leaves
// it as it was and no new file behind. A symbolic link is followed so that
// the link stays, and the old file's permission bits are kept.
//
// Where the new content is prepared:
// - unnamed, beside the target (O_TMPFILE: ext4, xfs, btrfs, tmpfs): it gets
//   a name only when committed, a hidden ".NAME.XXXXXX" renamed over the
//   target by the next call, so a kill leaves nothing, but for a kill that
//   falls between those two calls; the run has the file open until then,
//   and a later run removes such a name at once when nobody has it open (a
//   write lease is granted);
// - named ".NAME.XXXXXX" beside the target, where the file system has no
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
class ReplacementFile {
 public:
  // When the new file is made.
  enum class Begin {
    kAtOnce,
    // At the first write: a content that FinishWith has whole and that is
    // the old file's byte for byte leaves the old file as it is, and nothing
    // is made. Failures of making it then come at that write.
    kWhenWritten,
  };
  // Begins the new file; failures as creating a file (76 for a missing
  // directory, 75, 70, 61, 67, 71, 64, 68). The target is checked for
  // writing at once, however `begin` is.
  ReplacementFile(DosDrives& drives, std::string_view dos_name, Begin begin = Begin::kAtOnce);
  // Removes the new file unless it was committed.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Tells that the new content differs from the old file's, so that a file
  // begun when written does not read the old one to compare.
  void ExpectChange() { compare_ = false; }
  // Lets the buffer hold `bytes`, the size the new file is expected to have
  // (up to kLargestBuffer), so that it is written in as few calls.
  void ExpectSize(uint64_t bytes);
  // Appends bytes (buffered); failure 61 when the disk is full.
  void Write(std::string_view bytes);
  void WriteByte(uint8_t byte) {
    buffer_.push_back(static_cast<char>(byte));
    if (buffer_.size() >= capacity_) Flush();
  }
  // Writes out what is buffered and syncs the new file to disk: every failure
  // of writing it (61 on a full disk) comes here, and only putting it in
  // place is left for Commit. Several files can so be finished before any
  // one replaces its old file.
  void Finish();
  // Appends `last`, the new file's last bytes, and finishes. A file that is
  // all in `last` (or all in the buffer) is written in the one call that
  // also makes it lasting, where the host has such a call, and so needs no
  // fsync: the common case, a screen or a group file written whole.
  void FinishWith(std::string_view last);
  // Finishes the file if that is not done yet, and puts it in place of the
  // target. The caller holds termination signals around the commits that
  // belong together (termination.h).
  void Commit();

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
  int CreateBeside(const std::string& directory, bool exists);
  // Makes the new content's file in /tmp, for an in-place rewrite.
  bool CreateElsewhere();
  // Removes the ".NAME.XXXXXX" files older runs left beside the target.
  void RemoveLeftovers();
  // Removes the regular file `path` (as `seen` by lstat) unless someone (a
  // live run) has it open.
  void RemoveIfNotBeingWritten(const std::string& path, const FileInfo& seen);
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
  void LinkAndRename();
  void RenameNamed();
  void RewriteInPlace();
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
  // The new file was made with its final permission bits and owner.
  bool mode_given_ = false;
  // The target's directory, shared with the other files begun there (none
  // for an in-place rewrite), until this file is committed or dropped.
  std::shared_ptr<ReplacementDirectory> directory_;
  std::size_t capacity_ = kWriteBuffer;  // of buffer_
  std::string temp_path_;    // the named new file (kNamed)
  int note_ = -1;            // its note for the termination handler
  std::string target_path_;  // host path to replace (links followed)
  uint64_t written_ = 0;     // bytes of the new content
  std::string buffer_;
  bool committed_ = false;
};

}  // namespace cord
