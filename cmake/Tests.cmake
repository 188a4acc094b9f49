# SPDX-License-Identifier: MIT
# The test suite, one executable per tier, each tier a ctest label:
#   unit      logic and in-memory runs, no process, no terminal
#   process   the built programs run as processes
#   terminal  the editor and the terminal view in tmux
#   faults    full disks, kills and bad input through the real programs
#   root      real mounts (tmpfs, read-only); skipped unless run as root
#   shipping  the installed tree, the package, the manual pages
#   layers    no source includes from a layer above its own
#   ctest --preset test -L unit
find_package(GTest REQUIRED)
include(GoogleTest)

# Helpers every tier shares: the kit (cmake/TestKit.cmake), the board
# fixture and the tmux harness.
add_library(cordtestkit STATIC tests/updater/board_fixture.cpp tests/tmux_support.cpp)
target_link_libraries(cordtestkit PUBLIC cordkit cordupdater cordeditor GTest::gtest)
target_compile_definitions(cordtestkit PUBLIC
  CORD_TMUX_SUPPORT=1
  CORDVANE_BIN="$<TARGET_FILE:cordvane>"
  CORD_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
if(TARGET cordcfg)
  target_compile_definitions(cordtestkit PUBLIC CORDCFG_BIN="$<TARGET_FILE:cordcfg>")
endif()

# Every skipped test notes its reason in one file (tests/skip_log.cpp, and
# `skip` in tests/shipping/programs_check.sh); the file is emptied before the
# tests and listed after them by the test skipped_tests.
set(CORD_SKIP_LOG ${CMAKE_CURRENT_BINARY_DIR}/Testing/skipped.txt)
set(CORD_SKIP_PROPERTIES ENVIRONMENT CORD_SKIP_LOG=${CORD_SKIP_LOG} FIXTURES_REQUIRED cord_skip_log)

# One tier: its executable, its sources, its label. The tests named in
# ROOT_ONLY (a gtest filter) need root and carry the label root instead.
function(cord_test_tier name label)
  cmake_parse_arguments(PARSE_ARGV 2 tier "" "ROOT_ONLY" "")
  add_executable(${name} ${tier_UNPARSED_ARGUMENTS} tests/skip_log.cpp)
  target_link_libraries(${name} PRIVATE cordtestkit GTest::gtest_main)
  add_dependencies(${name} cordvane)
  if(TARGET cordcfg)
    add_dependencies(${name} cordcfg)
  endif()
  if(tier_ROOT_ONLY)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${tier_ROOT_ONLY}"
      PROPERTIES LABELS ${label} ${CORD_SKIP_PROPERTIES})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${tier_ROOT_ONLY}"
      PROPERTIES LABELS root ${CORD_SKIP_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label} ${CORD_SKIP_PROPERTIES})
  endif()
endfunction()

add_test(NAME skip_log_emptied COMMAND ${CMAKE_COMMAND} -E rm -f ${CORD_SKIP_LOG})
set_tests_properties(skip_log_emptied PROPERTIES FIXTURES_SETUP cord_skip_log)
add_test(NAME skipped_tests
  COMMAND ${CMAKE_COMMAND} -DLOG=${CORD_SKIP_LOG} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/SkippedTests.cmake)
set_tests_properties(skipped_tests PROPERTIES FIXTURES_CLEANUP cord_skip_log)

cord_test_tier(cord_unit_tests unit
  # A bind mount, links given to another user, a tmpfs mounted.
  # Other users' files on the kernel, through setfsuid.
  ROOT_ONLY "DosDrivesTest.SameDirectoryByPathOrIdentity:DosDrivesTest.AnotherUsersLinksDoNotSteerARootRun:Disks/SmallDiskTest.*/Tmpfs:Hosts/HostCase.PermissionsAreCheckedAsTheKernelDoes/Kernel"
  tests/base/console_test.cpp
  tests/base/cp437_test.cpp
  tests/base/drive_letter_test.cpp
  tests/base/number_reader_test.cpp
  tests/base/number_text_test.cpp
  tests/base/program_end_report_test.cpp
  tests/base/real_test.cpp
  tests/base/report_text_test.cpp
  tests/base/text_rules_test.cpp
  tests/dos/dos_listing_test.cpp
  tests/dos/iso_name_screen_test.cpp
  tests/dos/report_escaping_test.cpp
  tests/dos/trust_anchor_test.cpp
  tests/dos/changed_name_test.cpp
  tests/dos/drive_path_test.cpp
  tests/dos/judged_open_test.cpp
  tests/dos/listing_dos_index_test.cpp
  tests/dos/bounded_lock_test.cpp
  tests/dos/buffer_edges_test.cpp
  tests/dos/dos_drives_test.cpp
  tests/dos/dos_file_test.cpp
  tests/dos/dos_short_names_test.cpp
  tests/dos/image_drive_test.cpp
  tests/dos/iso_image_test.cpp
  tests/platform/link_protection_test.cpp
  tests/platform/scratch_buffer_test.cpp
  tests/kit/memory_fs_test.cpp
  tests/dos/replacement_test.cpp
  tests/platform/size_notice_test.cpp
  tests/platform/stream_view_test.cpp
  tests/platform/terminfo_test.cpp
  tests/platform/xterm_keys_test.cpp
  tests/records/catalogue_test.cpp
  tests/records/drive_table_test.cpp
  tests/records/record_tail_test.cpp
  tests/updater/catalogue_check_test.cpp
  tests/updater/disc_detection_test.cpp
  tests/updater/group_file_test.cpp
  tests/updater/permission_run_test.cpp
  tests/updater/race_test.cpp
  tests/updater/screen_merge_test.cpp
  tests/updater/stale_run_test.cpp
  tests/updater/update_run_test.cpp
  tests/updater/write_faults_test.cpp
  tests/editor/config_editor_test.cpp
  tests/editor/line_entry_test.cpp
  tests/editor/quit_notices_test.cpp
  tests/editor/unique_file_check_test.cpp
  tests/dos/cue_sheet_test.cpp
  tests/dos/dos_name_rules_test.cpp)

# The DOS drive layer, over memory.
cord_test_tier(cord_dos_tests unit
  tests/dos/drive_state_test.cpp
  tests/dos/probe_listing_test.cpp
  tests/dos/dos_name_parse_test.cpp)

cord_test_tier(cord_process_tests process
  tests/platform/terminfo_system_test.cpp
  tests/updater/updater_process_test.cpp
  tests/updater/command_line_test.cpp
  tests/updater/folder_listing_test.cpp
  tests/updater/example_board_test.cpp
  tests/updater/map_from_test.cpp)

# Preloaded into the programs by fault tests: a host without unnamed files.
add_library(cord_no_unnamed_files SHARED tests/faults/no_unnamed_files.cpp)
target_compile_options(cord_no_unnamed_files PRIVATE -U_FORTIFY_SOURCE)
target_compile_definitions(cordtestkit PUBLIC
  CORD_NO_UNNAMED_FILES="$<TARGET_FILE:cord_no_unnamed_files>")

cord_test_tier(cord_fault_tests faults
  # Loop devices, and another user's file in a sticky folder.
  ROOT_ONLY "BrokenDriveTest.DevicesTheUserMayNotReadOrThatHoldNoDisc:LeftoverTest.StickyFolderKeepsOtherUsersFiles"
  tests/faults/bad_input_test.cpp
  tests/faults/bounds_test.cpp
  tests/faults/broken_drive_test.cpp
  tests/faults/concurrency_test.cpp
  tests/faults/kill_test.cpp
  tests/faults/leftover_test.cpp
  tests/faults/permission_test.cpp
  tests/faults/resource_limits_test.cpp
  tests/faults/special_file_test.cpp
  tests/faults/stopped_run_test.cpp
  tests/faults/termination_test.cpp)
add_dependencies(cord_fault_tests cord_no_unnamed_files)

cord_test_tier(cord_root_tests root
  tests/dos/trust_anchor_root_test.cpp
  tests/faults/disk_full_test.cpp
  tests/faults/guarded_output_test.cpp
  tests/faults/read_only_test.cpp
  tests/faults/small_disk_test.cpp
  tests/faults/swap_race_test.cpp
  tests/dos/cd_device_test.cpp)

if(TARGET cordcfg)
  cord_test_tier(cord_terminal_tests terminal
    tests/platform/terminal_view_test.cpp
    tests/platform/tmux_support_test.cpp
    tests/editor/cordcfg_tmux_test.cpp
    tests/updater/cordvane_tmux_test.cpp)
  target_link_libraries(cord_terminal_tests PRIVATE cordterminal)
endif()

# The bundled example board: copied to a scratch directory and updated there.
add_test(NAME example_run
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/examples/run-example.sh $<TARGET_FILE:cordvane>)
set_tests_properties(example_run PROPERTIES LABELS process ${CORD_SKIP_PROPERTIES})

# No file includes from a layer above its own.
add_test(NAME layer_includes
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CheckLayers.cmake)
set_tests_properties(layer_includes PROPERTIES LABELS layers)
# The check itself refuses a tree with an upward include.
add_test(NAME layer_includes_refuses_upward
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/upward_include
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CheckLayers.cmake)
set_tests_properties(layer_includes_refuses_upward PROPERTIES LABELS layers WILL_FAIL TRUE)
# ... the host layer's reach into the drive layer above it too.
add_test(NAME layer_includes_refuses_platform_above_dos
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/platform_above_dos
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CheckLayers.cmake)
set_tests_properties(layer_includes_refuses_platform_above_dos PROPERTIES LABELS layers WILL_FAIL TRUE)
# The in-memory file system is the tests' own: neither program holds it.
add_test(NAME programs_hold_no_test_double
  COMMAND sh -c "! nm -C \"$1\" \"$2\" | grep -q MemoryFs" sh $<TARGET_FILE:cordvane>
          $<IF:$<TARGET_EXISTS:cordcfg>,$<TARGET_FILE:cordcfg>,$<TARGET_FILE:cordvane>>)
set_tests_properties(programs_hold_no_test_double PROPERTIES LABELS layers)

# DOSBox as the oracle of DOS names (Debian package dosbox); each test skips
# with its reason when dosbox is missing.
cord_test_tier(cord_dosbox_tests dosbox
  tests/dos/dosbox_names_test.cpp
  tests/dos/dosbox_listing_test.cpp
  tests/dos/cue_dosbox_test.cpp
  tests/updater/map_from_dosbox_test.cpp)

# CD images made by genisoimage (Debian package genisoimage); each test skips
# with its reason when genisoimage is missing.
cord_test_tier(cord_image_tests genisoimage
  tests/dos/cd_image_test.cpp)
