# SPDX-License-Identifier: MIT
# libFuzzer targets, one for each reader of outside input, built with clang
# under AddressSanitizer and UndefinedBehaviorSanitizer. The libraries they
# test are built with the same instrumentation so that coverage reaches into them.
# Debian's clang-16 has libFuzzer and the sanitizer runtimes in libclang-rt-16-dev.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The fuzz targets need clang++ with libFuzzer (preset fuzz)")
endif()

set(cord_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
foreach(library cordbase cordplatform corddos cordrecords cordupdater)
  target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link ${cord_sanitizers})
endforeach()
# The updater program links the instrumented libraries too.
target_link_options(cordvane PRIVATE ${cord_sanitizers})

# Target name and the sources it needs beside its own; the line entry needs
# only the console model, so it is compiled in without the editor library.
set(cord_fuzz_targets
  fuzz_number_reader
  fuzz_drive_table
  fuzz_line_values
  fuzz_line_editor
  fuzz_screen_merge
  fuzz_catalogue
  fuzz_group_file
  fuzz_dos_path
  fuzz_iso_image
  fuzz_dos_short_names)
set(cord_fuzz_extra_fuzz_line_values src/editor/line_entry.cpp)
set(cord_fuzz_extra_fuzz_line_editor src/editor/line_entry.cpp)

foreach(target ${cord_fuzz_targets})
  add_executable(${target} fuzz/${target}.cpp ${cord_fuzz_extra_${target}})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer ${cord_sanitizers})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer ${cord_sanitizers})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_link_libraries(${target} PRIVATE cordupdater cordkit)
endforeach()
