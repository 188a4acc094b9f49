// SPDX-License-Identifier: MIT
// Opening libarchive at the first image a run reads.
#include "dos/archive_library.h"

#include <dlfcn.h>

namespace cord {
namespace {

// Finds `name` in `handle` as `slot`'s type; false when it is missing.
template <typename Function>
bool Find(void* handle, const char* name, Function* slot) {
  *slot = reinterpret_cast<Function>(dlsym(handle, name));
  return *slot != nullptr;
}

ArchiveLibrary* Load() {
  void* handle = dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  static ArchiveLibrary library;
  ArchiveLibrary& l = library;
  const bool all = Find(handle, "archive_read_new", &l.read_new) &&
                   Find(handle, "archive_read_free", &l.read_free) &&
                   Find(handle, "archive_read_support_format_iso9660", &l.support_format_iso9660) &&
                   Find(handle, "archive_read_set_options", &l.set_options) &&
                   Find(handle, "archive_read_set_read_callback", &l.set_read_callback) &&
                   Find(handle, "archive_read_set_skip_callback", &l.set_skip_callback) &&
                   Find(handle, "archive_read_set_callback_data", &l.set_callback_data) &&
                   Find(handle, "archive_read_open1", &l.open1) &&
                   Find(handle, "archive_read_next_header", &l.next_header) &&
                   Find(handle, "archive_entry_pathname", &l.entry_pathname) &&
                   Find(handle, "archive_entry_filetype", &l.entry_filetype) &&
                   Find(handle, "archive_error_string", &l.error_string) &&
                   Find(handle, "archive_set_error", &l.set_error);
  // The library stays loaded for the run, whatever it held.
  return all ? &library : nullptr;
}

}  // namespace

const ArchiveLibrary* Libarchive() {
  static const ArchiveLibrary* const library = Load();
  return library;
}

}  // namespace cord
