// SPDX-License-Identifier: MIT
// Failures: every file, console or text operation that goes wrong raises a
// numbered failure that unwinds to the one place that reports it.
#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <utility>

namespace cord {

// Failure numbers this system raises, with the messages the stop report prints.
enum FailureNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// A raised failure. The place it was raised from gives the report its address.
class Failure : public std::exception {
 public:
  Failure(int number, std::source_location where, std::string detail = {})
      : number_(number), where_(where), detail_(std::move(detail)) {}
  int number() const { return number_; }
  const std::source_location& where() const { return where_; }
  // What failed in the sysop's terms (the DOS name, the host path it led to,
  // the host's own error text); empty when nothing more is known.
  const std::string& detail() const { return detail_; }
  const char* what() const noexcept override;

 private:
  int number_;
  std::source_location where_;
  std::string detail_;
};

// Raises failure `number` at the caller's place.
[[noreturn]] void Fail(int number, std::source_location where = std::source_location::current());
// The same with the detail line that names what failed.
[[noreturn]] void Fail(int number, std::string detail,
                       std::source_location where = std::source_location::current());

// The message of a failure number; "Unprintable error" for numbers not in the table.
const char* FailureMessage(int number);

// The address printed for a failure raised at `where`: "XXXX:XXXX" in upper-case
// hexadecimal, stable for one place in the code.
std::string FailureAddress(const std::source_location& where);

}  // namespace cord
