// SPDX-License-Identifier: MIT
// libarchive, loaded when the first CD image is read rather than by every
// run: the functions the image reader calls, found in libarchive.so.13.
//
// Linked at start, libarchive and the libraries it needs (XML, compression,
// crypto) cost every run of the updater some 140 system calls and 3 MB of
// memory, though most boards map no image. So the library is opened once
// with dlopen, the first time a drive's root turns out to be an image or a
// disc device; a host without it reads such a drive as one whose disc
// cannot be read.
#pragma once

#include <archive.h>
#include <archive_entry.h>

namespace cord {

struct ArchiveLibrary {
  decltype(&archive_read_new) read_new = nullptr;
  decltype(&archive_read_free) read_free = nullptr;
  decltype(&archive_read_support_format_iso9660) support_format_iso9660 = nullptr;
  decltype(&archive_read_set_options) set_options = nullptr;
  decltype(&archive_read_set_read_callback) set_read_callback = nullptr;
  decltype(&archive_read_set_skip_callback) set_skip_callback = nullptr;
  decltype(&archive_read_set_callback_data) set_callback_data = nullptr;
  decltype(&archive_read_open1) open1 = nullptr;
  decltype(&archive_read_next_header) next_header = nullptr;
  decltype(&archive_entry_pathname) entry_pathname = nullptr;
  decltype(&archive_entry_filetype) entry_filetype = nullptr;
  decltype(&archive_error_string) error_string = nullptr;
  decltype(&archive_set_error) set_error = nullptr;
};

// The library, opened on the first call; null when it cannot be had.
const ArchiveLibrary* Libarchive();

}  // namespace cord
