# Installation and the Debian package: the two programs, their manual pages,
# the systemd units and the scheduling examples; tests of the installed tree.
#
#   cmake --install build/default --prefix /usr/local
#   (cd build/default && cpack -G DEB)
include(GNUInstallDirs)

# The programs.
install(TARGETS cordvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(cord_man_pages cordvane.1)
if(TARGET cordcfg)
  install(TARGETS cordcfg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND cord_man_pages cordcfg.1)
endif()

# The manual pages, compressed as Debian keeps them when gzip is there.
find_program(CORD_GZIP gzip)
set(cord_man_files)
foreach(page IN LISTS cord_man_pages)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/man/${page})
  if(CORD_GZIP)
    set(packed ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${packed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
      COMMAND ${CORD_GZIP} -9 -n -c ${source} > ${packed}
      DEPENDS ${source}
      COMMENT "Compressing manual page ${page}")
    list(APPEND cord_man_files ${packed})
  else()
    list(APPEND cord_man_files ${source})
  endif()
endforeach()
add_custom_target(cord_man_pages ALL DEPENDS ${cord_man_files})
install(FILES ${cord_man_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cordvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "CORDVANE maintainers")
set(CORD_PACKAGE_MAINTAINER
  "CORDVANE maintainers <maintainers@users.noreply.c-seed-be5a2a15.example>"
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
set(CPACK_STRIP_FILES ON)
find_program(CORD_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CORD_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libncursesw6, libtinfo6")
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
  add_test(NAME shipping_package
    COMMAND ${shipping}/package_test.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_CURRENT_BINARY_DIR}
            ${CMAKE_CURRENT_SOURCE_DIR} "${cordcfg_name}")
  # Both run the install script, which writes install_manifest.txt in the build tree.
  set_tests_properties(shipping_install shipping_package PROPERTIES
    RESOURCE_LOCK cord_install_tree SKIP_RETURN_CODE 77)

  add_test(NAME shipping_manpages
    COMMAND ${shipping}/manpages_test.sh ${CMAKE_CURRENT_SOURCE_DIR})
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
  set_tests_properties(shipping_manpages shipping_contrib PROPERTIES SKIP_RETURN_CODE 77)
  # The script exits 77 when ansilove is not installed.
  set_tests_properties(shipping_render_screen PROPERTIES SKIP_RETURN_CODE 77)
endif()
