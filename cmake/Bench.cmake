# SPDX-License-Identifier: MIT
# The benchmarks: Google Benchmark micro benchmarks of the hot paths, the board
# generator the whole-run script uses, and a target that runs all of them.
find_package(benchmark REQUIRED)

# Micro benchmarks: screen merge, number text and reading, the presence probe.
file(GLOB bench_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*_bench.cpp)
add_executable(cord_bench ${bench_src} bench/bench_board.cpp)
target_link_libraries(cord_bench PRIVATE cordupdater cordkit benchmark::benchmark benchmark::benchmark_main)

# Writes a large generated board for bench/run-board.sh.
add_executable(cord_make_board bench/make_board.cpp bench/bench_board.cpp)
target_link_libraries(cord_make_board PRIVATE cordupdater cordkit)

# The floor of a run (only the calls a run cannot do without), and the
# probe's cost by folder size, for bench/run-board.sh.
add_executable(cord_floor bench/floor_run.cpp)
target_link_libraries(cord_floor PRIVATE cordrecords)
# Linked as cordvane is, so that both pay the same loader.
get_target_property(cord_floor_link cordvane LINK_OPTIONS)
if(cord_floor_link)
  target_link_options(cord_floor PRIVATE ${cord_floor_link})
endif()
add_executable(cord_probe_scale bench/probe_scale.cpp bench/bench_board.cpp)
target_link_libraries(cord_probe_scale PRIVATE cordupdater cordkit)

# Runs every benchmark and budget check, after building what they need:
#   cmake --build build/bench --target benchmarks
set(bench_deps cord_bench cord_make_board cord_floor cord_probe_scale cordvane)
if(TARGET cordcfg)
  list(APPEND bench_deps cordcfg)
endif()
add_custom_target(benchmarks
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/bench/run-all.sh ${CMAKE_CURRENT_BINARY_DIR}
  DEPENDS ${bench_deps}
  USES_TERMINAL
  VERBATIM)
