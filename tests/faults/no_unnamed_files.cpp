// SPDX-License-Identifier: MIT
// Preloaded into a program under test (LD_PRELOAD), makes the host look like
// vfat, CIFS or NFS: opening an unnamed file (O_TMPFILE) is refused with
// EOPNOTSUPP; every other open goes to the kernel as it is.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

namespace {

int OpenAt(int directory, const char* path, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return static_cast<int>(syscall(SYS_openat, directory, path, flags, mode));
}

// The mode argument, present with O_CREAT and O_TMPFILE.
#define CORD_MODE_ARGUMENT(flags, last)                             \
  mode_t mode = 0;                                                  \
  if (((flags)&O_CREAT) != 0 || ((flags)&O_TMPFILE) == O_TMPFILE) { \
    va_list arguments;                                              \
    va_start(arguments, last);                                      \
    mode = static_cast<mode_t>(va_arg(arguments, int));             \
    va_end(arguments);                                              \
  }

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  CORD_MODE_ARGUMENT(flags, flags)
  return OpenAt(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  CORD_MODE_ARGUMENT(flags, flags)
  return OpenAt(AT_FDCWD, path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
  CORD_MODE_ARGUMENT(flags, flags)
  return OpenAt(directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...) {
  CORD_MODE_ARGUMENT(flags, flags)
  return OpenAt(directory, path, flags, mode);
}

// The checked forms the compiler calls under _FORTIFY_SOURCE.
int __open_2(const char* path, int flags) { return OpenAt(AT_FDCWD, path, flags, 0); }
int __open64_2(const char* path, int flags) { return OpenAt(AT_FDCWD, path, flags, 0); }

}  // extern "C"
