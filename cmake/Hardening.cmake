# SPDX-License-Identifier: MIT
# The hardening Debian builds its packages with (what dpkg-buildflags gives
# with hardening=+bindnow), for the Release and RelWithDebInfo builds, which
# are what is installed and packaged:
#   -D_FORTIFY_SOURCE=2        checked copies of the C string and memory calls
#   -fstack-protector-strong   canaries in functions with local arrays
#   -Wformat -Werror=format-security   no printf of an unchecked format
#   -fPIE -pie                 a position-independent program
#   -z relro -z now            every symbol bound at start, its table read-only
# Sanitizer and fuzz builds go without: their runtimes check the same calls.
# A packager's own flags (CXXFLAGS, LDFLAGS) come first and are kept; a
# _FORTIFY_SOURCE level given there wins over ours.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

# CORD_HARDENED says whether this build's release configurations get the
# flags; the package test then checks the programs for them.
set(CORD_HARDENED FALSE)
if(CMAKE_CXX_FLAGS MATCHES "sanitize" OR CORD_BUILD_FUZZ)
  return()
endif()
set(CORD_HARDENED TRUE)

set(cord_hardening_compile)
if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  # The compiler may define a level of its own; ours replaces it without a warning.
  list(APPEND cord_hardening_compile -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()
check_cxx_compiler_flag(-fstack-protector-strong CORD_HAS_STACK_PROTECTOR)
if(CORD_HAS_STACK_PROTECTOR)
  list(APPEND cord_hardening_compile -fstack-protector-strong)
endif()
list(APPEND cord_hardening_compile -Wformat -Werror=format-security)

set(cord_hardening_link)
check_linker_flag(CXX -pie CORD_HAS_PIE)
if(CORD_HAS_PIE)
  list(APPEND cord_hardening_compile -fPIE)
  list(APPEND cord_hardening_link -pie)
endif()
check_linker_flag(CXX "LINKER:-z,relro,-z,now" CORD_HAS_BIND_NOW)
if(CORD_HAS_BIND_NOW)
  list(APPEND cord_hardening_link "LINKER:-z,relro,-z,now")
endif()

set(cord_release_configs "$<CONFIG:Release,RelWithDebInfo>")
add_compile_options("$<${cord_release_configs}:${cord_hardening_compile}>")
add_link_options("$<${cord_release_configs}:${cord_hardening_link}>")
