// SPDX-License-Identifier: MIT
#include "base/failure.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace cord {

// The text depends on the number alone, without the detail. Messages are string literals, so the
// pointer stays valid after the Failure is destroyed and nothing here can throw.
const char* Failure::what() const noexcept { return FailureMessage(number_); }

void Fail(int number, std::source_location where) { throw Failure(number, where); }

void Fail(int number, std::string detail, std::source_location where) {
  throw Failure(number, where, std::move(detail));
}

const char* FailureMessage(int number) {
  switch (number) {
    case 5: return "Illegal function call";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 14: return "Out of string space";
    case 24: return "Device timeout";
    case 25: return "Device fault";
    case 53: return "File not found";
    case 57: return "Device I/O error";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 63: return "Bad record number";
    case 64: return "Bad file name";
    case 67: return "Too many files";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 72: return "Disk-media error";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return "Unprintable error";
  }
}

std::string FailureAddress(const std::source_location& where) {
  // Segment from the source file's name, offset from the line: one place, one address.
  uint32_t hash = 2166136261u;
  // FNV-1a over the file name: xor the byte, then multiply, with 32-bit wraparound as part of the
  // hash. The cast keeps bytes above 127 from being sign-extended into the upper bits.
  for (const char* p = where.file_name(); *p != '\0'; ++p) {
    hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
  }
  // Folds the upper half into the lower, so the bits above 16 also affect the four digits printed.
  unsigned segment = (hash ^ (hash >> 16)) & 0xFFFF;
  unsigned offset = (where.line() * 16 + where.column()) & 0xFFFF;
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
  return text;
}

}  // namespace cord
