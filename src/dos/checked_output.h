// SPDX-License-Identifier: MIT
// A checking run's output: the checks a replacement meets before its first
// byte, and nothing written (as a dry run's command runner runs nothing).
#pragma once

#include <string>
#include <string_view>

#include "dos/dos_drives.h"
#include "dos/output_file.h"

namespace cord {

// Checks `dos_name` for writing when begun (CheckWritable: the failures a
// replacement would meet before writing), then takes the content and drops
// it. Tells, as a replacement does, whether the target is still the file
// the run saw.
class CheckedOutput : public OutputFile {
 public:
  CheckedOutput(DosDrives& drives, std::string_view dos_name);

  void ExpectChange() override {}
  void ExpectSize(uint64_t) override {}
  void Write(std::string_view) override {}
  void FinishWith(std::string_view) override {}
  OutputSeen Seen() const override { return begun_; }
  void PublishOnlyOver(const OutputSeen& seen) override { seen_ = seen; }
  bool StillAsSeen() override;
  bool Unchanged() const override { return false; }
  // Puts nothing in place: tells only whether a replacement would have.
  bool Commit() override { return StillAsSeen(); }

 private:
  DosDrives& drives_;
  ResolvedName host_;  // the file a replacement would replace
  OutputSeen begun_;   // the target when begun
  OutputSeen seen_;    // the target to publish over, as told
};

}  // namespace cord
