// SPDX-License-Identifier: MIT
// A read-only loop device over a file, for tests that need a block device:
// attached with losetup (root only) and detached when the object goes.
#pragma once

#include <unistd.h>

#include <string>

#include "kit/process.h"

namespace cord::test {

class LoopDevice {
 public:
  // losetup on PATH or in /usr/sbin, "" when there is none.
  static std::string Losetup() {
    std::string losetup = FindProgram("losetup");
    if (losetup.empty() && access("/usr/sbin/losetup", X_OK) == 0) losetup = "/usr/sbin/losetup";
    return losetup;
  }

  LoopDevice(const std::string& losetup, const std::string& file) : losetup_(losetup) {
    ProcessResult run = RunProgram(losetup, "/", "", {"-f", "--show", "-r", file});
    if (run.exit_status == 0 && !run.output.empty())
      path_ = run.output.substr(0, run.output.find('\n'));
    error_ = run.errors;
  }
  ~LoopDevice() {
    if (!path_.empty()) RunProgram(losetup_, "/", "", {"-d", path_});
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  // The device ("/dev/loop3"), "" when none could be attached (then error()).
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::string losetup_;
  std::string path_;
  std::string error_;
};

}  // namespace cord::test
