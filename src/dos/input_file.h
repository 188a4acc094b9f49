// SPDX-License-Identifier: MIT
// Sequential input of the DOS drive layer: a file read byte by byte to its
// physical end or its first 1Ah byte, buffered.
//
// Reading at the end is 62; a failure carries the detail of what failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos_drives.h"
#include "dos/probed_file.h"

namespace cord {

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
  bool TakeRead(std::size_t n);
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
  uint64_t read_ = 0;     // bytes read from the file so far
  bool at_size_ = false;  // a short read met the end (at the known size, if any)
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::size_t stop_ = 0;  // the buffer's first 1Ah byte, or len_ (found once a fill)
  bool ended_ = false;    // a 1Ah byte was met or the file is exhausted
};

}  // namespace cord
