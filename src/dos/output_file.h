// SPDX-License-Identifier: MIT
// Where a run's new files go, chosen once for the run: replacing the old
// files (ReplacementFile), or a checking run's that checks and drops the bytes.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "dos/dos_drives.h"
#include "platform/host_fs.h"

namespace cord {

// When a replacement's new file is made.
enum class OutputBegin {
  kAtOnce,
  // At the first write: a content that FinishWith has whole and that is the
  // old file's byte for byte leaves the old file as it is, and nothing is
  // made. Failures of making it then come at that write.
  kWhenWritten,
};

// Which file an output's target was when a run first saw it, so that the run
// can tell at its end whether another run has replaced it since: a run
// publishes nothing over a newer run's result.
struct OutputSeen {
  bool known = false;  // what the run saw is known; unknown is never stale
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  int64_t changed = 0;  // its change time, in nanoseconds

  // The target as a lookup found it: there or not, and what the host said of it.
  static OutputSeen Of(bool exists, const std::optional<FileInfo>& info) {
    OutputSeen seen;
    seen.exists = exists;
    seen.known = !exists || info.has_value();
    if (exists && info) {
      seen.device = info->device;
      seen.inode = info->inode;
      seen.changed = info->changed;
    }
    return seen;
  }
  // True when `answer`, the host's answer to a stat of the target now (0
  // with `now`, or -errno), is still the file seen. A stat that fails for
  // another reason than a missing name tells nothing, and so is no change.
  bool Matches(int answer, const FileInfo& now) const {
    if (!known) return true;
    if (answer == -ENOENT) return !exists;
    if (answer < 0) return true;
    return exists && now.device == device && now.inode == inode && now.changed == changed;
  }
};

// One output of a run: its new content written, finished, then put in place.
// Failures carry their numbers as creating and writing a file do.
class OutputFile {
 public:
  virtual ~OutputFile() = default;

  // Tells that the new content differs from the old file's, so that the old
  // one is not read to compare.
  virtual void ExpectChange() = 0;
  // The size the new content is expected to have, for as few writes.
  virtual void ExpectSize(uint64_t bytes) = 0;
  // Appends bytes; failure 61 when the disk is full.
  virtual void Write(std::string_view bytes) = 0;
  // Appends `last`, the content's last bytes, and writes it all out, leaving
  // only its putting in place for Commit.
  virtual void FinishWith(std::string_view last) = 0;
  void Finish() { FinishWith({}); }
  // What the output saw of its target when it was begun.
  virtual OutputSeen Seen() const = 0;
  // From now on the new content is put in place only over `seen`, the
  // target as the run saw it at its start: a target another run has
  // replaced since holds a newer result. Unless told, any target is replaced.
  virtual void PublishOnlyOver(const OutputSeen& seen) = 0;
  // True while the target is still the file PublishOnlyOver was told.
  virtual bool StillAsSeen() = 0;
  // True when finished with just what the target holds: committing then
  // puts nothing in place.
  virtual bool Unchanged() const = 0;
  // Finishes, if not done, and puts the new content in place; false when
  // the target was no longer the file PublishOnlyOver was told, asked at the
  // last moment: nothing was put in place then.
  virtual bool Commit() = 0;
};

// Makes a run's outputs; one kind is chosen for the whole run.
class OutputFiles {
 public:
  virtual ~OutputFiles() = default;
  // Begins the output `dos_name`: checked for writing at once.
  virtual std::unique_ptr<OutputFile> Begin(DosDrives& drives, std::string_view dos_name,
                                            OutputBegin begin) const = 0;
};

// The outputs of a run that publishes: each a ReplacementFile.
class ReplacingOutputs : public OutputFiles {
 public:
  std::unique_ptr<OutputFile> Begin(DosDrives& drives, std::string_view dos_name,
                                    OutputBegin begin) const override;
};

// The outputs of a checking run: each a CheckedOutput, which meets what a
// replacement would meet before a byte is written and keeps no byte.
class CheckingOutputs : public OutputFiles {
 public:
  std::unique_ptr<OutputFile> Begin(DosDrives& drives, std::string_view dos_name,
                                    OutputBegin begin) const override;
};

}  // namespace cord
