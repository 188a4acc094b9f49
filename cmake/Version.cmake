# SPDX-License-Identifier: MIT
# One version for everything: project(VERSION) gives the programs' version
# text (base/version.h, generated into the build tree), the manual pages'
# .TH lines (cmake/Install.cmake) and the Debian package's version.
set(CORD_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/src/base/version.h.in
  ${CORD_GENERATED_DIR}/base/version.h @ONLY)
# The base layer, defined further down, carries the generated folder to every
# layer above it.
cmake_language(DEFER CALL target_include_directories cordbase PUBLIC ${CORD_GENERATED_DIR})
