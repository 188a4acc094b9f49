# SPDX-License-Identifier: MIT
# Installation and the Debian package: the two programs, their manual pages,
# the systemd units and the scheduling examples; tests of the installed tree.
#
#   cmake --install build/default --prefix /usr/local
#   (cd build/default && cpack -G DEB)
include(GNUInstallDirs)

# The programs. Stripped for the package (cpack, or cmake --install --strip),
# they also lose the compiler's notes, as Debian's own packages do.
install(TARGETS cordvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(cord_programs cordvane)
set(cord_man_pages cordvane.1)
if(TARGET cordcfg)
  install(TARGETS cordcfg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND cord_programs cordcfg)
  list(APPEND cord_man_pages cordcfg.1)
endif()
if(CMAKE_OBJCOPY)
  foreach(program IN LISTS cord_programs)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()")
  endforeach()
endif()

# Installs `source` into `destination` as `name`.gz, packed as Debian keeps
# documentation (gzip -9 -n: smallest, no name or time inside), or as `name`
# unpacked where there is no gzip. Everything packed is made by cord_docs.
find_program(CORD_GZIP gzip)
function(cord_install_packed source destination name)
  if(CORD_GZIP)
    set(packed ${CMAKE_CURRENT_BINARY_DIR}/packed/${name}.gz)
    add_custom_command(OUTPUT ${packed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packed
      COMMAND ${CORD_GZIP} -9 -n -c ${source} > ${packed}
      DEPENDS ${source}
      COMMENT "Compressing ${name}")
    set_property(GLOBAL APPEND PROPERTY CORD_PACKED_DOCS ${packed})
    install(FILES ${packed} DESTINATION ${destination})
  else()
    install(FILES ${source} DESTINATION ${destination} RENAME ${name})
  endif()
endfunction()

# The manual pages, with the version filled in; in the build tree they are
# build/<preset>/man/*.1, for man -l.
foreach(page IN LISTS cord_man_pages)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/man/${page}.in ${CMAKE_CURRENT_BINARY_DIR}/man/${page} @ONLY)
  cord_install_packed(${CMAKE_CURRENT_BINARY_DIR}/man/${page} ${CMAKE_INSTALL_MANDIR}/man1 ${page})
endforeach()

# Sample caller-screen templates (ANSI and ASCII, a line for each of the
# drives D to G), for a new board to copy into its program directory.
install(FILES examples/templates/CORDVANE.ANS examples/templates/CORDVANE.ASC
  DESTINATION ${CMAKE_INSTALL_DATADIR}/cordvane/templates)

# The timer and its service go where systemd looks for units of the prefix;
# they do nothing until the sysop sets the board's directory and enables the timer.
install(FILES contrib/cordvane.service contrib/cordvane.timer
  DESTINATION lib/systemd/system)
# The cron line and the udev rule are examples to copy into /etc.
install(FILES contrib/cordvane.cron contrib/99-cordvane-cdrom.rules
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/docs/cordvane-ans.png)
  install(FILES docs/cordvane-ans.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
endif()

# The licence as Debian's machine-readable copyright file, made from LICENSE
# so the two cannot differ: the text after the copyright line, each line
# indented by one blank, an empty line written as " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/copyright.in)
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE cord_licence_lines)
set(CORD_LICENCE_TEXT "")
set(cord_after_copyright FALSE)
foreach(line IN LISTS cord_licence_lines)
  if(cord_after_copyright)
    if(line STREQUAL "" AND CORD_LICENCE_TEXT STREQUAL "")
      continue()
    elseif(line STREQUAL "")
      string(APPEND CORD_LICENCE_TEXT "\n .")
    else()
      string(APPEND CORD_LICENCE_TEXT "\n ${line}")
    endif()
  elseif(line MATCHES "^Copyright ")
    set(cord_after_copyright TRUE)
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/copyright.in
  ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The upstream changes and the package's own, under the names Debian gives them.
cord_install_packed(${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_INSTALL_DOCDIR} changelog)
cord_install_packed(${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog.Debian ${CMAKE_INSTALL_DOCDIR}
  changelog.Debian)
# What only the Debian package carries (component debian, which a plain
# cmake --install leaves out): the reasons for lintian's overrides.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME cordvane
  COMPONENT debian EXCLUDE_FROM_ALL)
get_property(cord_packed_docs GLOBAL PROPERTY CORD_PACKED_DOCS)
add_custom_target(cord_docs ALL DEPENDS ${cord_packed_docs})


# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cordvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "CORDVANE maintainers")
set(CORD_PACKAGE_MAINTAINER
  "CORDVANE maintainers <cordvane@example.org>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${CORD_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "disc status updater and configuration editor for ProBoard BBS CD-ROM drives")
set(CPACK_PACKAGE_DESCRIPTION
  "cordvane looks at a ProBoard bulletin board's CD-ROM drives, finds out which
catalogued disc is in each one, renames the board's file groups to their online
or offline names and writes the ANSI and ASCII caller screens from the sysop's
templates. cordcfg is the full-screen editor of its directories, drive letters
and disc catalogue. Both read and write the DOS programs' files byte for byte
and map drive letters to host directories, for boards under a DOS emulator or
on a DOS machine whose disk Linux can reach.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "dosbox | dosemu2, autofs")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Everything a plain install puts in, and the package's own component.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_CURRENT_BINARY_DIR};${PROJECT_NAME};ALL;/"
  "${CMAKE_CURRENT_BINARY_DIR};${PROJECT_NAME};debian;/")
set(CPACK_STRIP_FILES ON)
find_program(CORD_DPKG_SHLIBDEPS dpkg-shlibdeps)
# libarchive is opened only when a run reads a CD image (dlopen), which
# dpkg-shlibdeps cannot see: it is named here.
if(CORD_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libncursesw6, libtinfo6, libarchive13")
endif()
# Packages land in the build directory, or where cpack -B says.
include(CPack)

# Tests of what is shipped: the installed tree, the package, the manual pages,
# the scheduling files and the picture script. A test that lacks its tool
# (dpkg, groff, ansilove) reports itself skipped.
if(CORD_BUILD_TESTS)
  set(cordcfg_name "")
  if(TARGET cordcfg)
    set(cordcfg_name cordcfg)
  endif()
  set(shipping ${CMAKE_CURRENT_SOURCE_DIR}/tests/shipping)

  add_test(NAME shipping_install
    COMMAND ${shipping}/install_test.sh ${CMAKE_COMMAND} ${CMAKE_CURRENT_BINARY_DIR}
            ${CMAKE_CURRENT_SOURCE_DIR} "${cordcfg_name}")
  # A release build's package is checked for hardening and by lintian too.
  set(hardened "")
  if(CORD_HARDENED)
    set(hardened "$<$<CONFIG:Release,RelWithDebInfo>:hardened>")
  endif()
  add_test(NAME shipping_package
    COMMAND ${shipping}/package_test.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_CURRENT_BINARY_DIR}
            ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_VERSION} "${cordcfg_name}" "${hardened}")
  # Both run the install script, which writes install_manifest.txt in the build tree.
  set_tests_properties(shipping_install shipping_package PROPERTIES RESOURCE_LOCK cord_install_tree)

  add_test(NAME shipping_manpages
    COMMAND ${shipping}/manpages_test.sh ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/man)
  # The manual pages' example scripts and the README's quick start, run as
  # printed in scratch directories with the built programs.
  add_test(NAME shipping_examples
    COMMAND ${shipping}/examples_test.sh ${CMAKE_CURRENT_SOURCE_DIR} $<TARGET_FILE_DIR:cordvane>
            "${cordcfg_name}")
  add_test(NAME shipping_contrib
    COMMAND ${shipping}/contrib_test.sh ${CMAKE_CURRENT_SOURCE_DIR} $<TARGET_FILE:cordvane>)
  add_test(NAME shipping_render_screen
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/render-screen.sh $<TARGET_FILE:cordvane>
            ${CMAKE_CURRENT_BINARY_DIR}/render-screen-test.png)
  # The service's device sandbox: the board user reads a CD device in a /dev
  # holding only what the unit allows (root: a loop device, a mount namespace).
  add_test(NAME shipping_unit_sandbox
    COMMAND ${shipping}/unit_sandbox_test.sh ${CMAKE_CURRENT_SOURCE_DIR} $<TARGET_FILE:cordvane>)
  set_tests_properties(shipping_unit_sandbox PROPERTIES LABELS "shipping;root" SKIP_RETURN_CODE 77
    ${CORD_SKIP_PROPERTIES})
  # Every source file names its licence.
  add_test(NAME shipping_licence
    COMMAND ${shipping}/licence_test.sh ${CMAKE_CURRENT_SOURCE_DIR})
  # Each exits 77 (skipped) when its tool is not installed.
  set_tests_properties(shipping_install shipping_package shipping_manpages shipping_contrib
    shipping_render_screen shipping_examples shipping_licence PROPERTIES LABELS shipping SKIP_RETURN_CODE 77
    ${CORD_SKIP_PROPERTIES})
endif()
