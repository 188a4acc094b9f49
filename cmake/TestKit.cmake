# SPDX-License-Identifier: MIT
# The test kit that tests, benchmarks and fuzz targets share, free of gtest:
# scratch directories, whole files, boards' file bytes, file trees on disk or
# in memory, a scripted keyboard, a recording console view, and running the
# programs as processes.
add_library(cordkit STATIC
  tests/kit/board_files.cpp
  tests/kit/dosbox.cpp
  tests/kit/iso_builder.cpp
  tests/kit/file_tree.cpp
  tests/kit/host_under_test.cpp
  tests/kit/files.cpp
  tests/kit/memory_fs.cpp
  tests/kit/memory_tree.cpp
  tests/kit/process.cpp
  tests/kit/raw_image.cpp
  tests/kit/scratch_dir.cpp)
target_include_directories(cordkit PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_link_libraries(cordkit PUBLIC cordrecords)
