# SPDX-License-Identifier: MIT
# Lists the tests of the last run that were skipped, each with its reason, as
# the tests noted them in LOG. Usage: cmake -DLOG=FILE -P SkippedTests.cmake
if(NOT EXISTS "${LOG}")
  message("No test was skipped.")
  return()
endif()
file(STRINGS "${LOG}" skipped)
list(LENGTH skipped count)
list(SORT skipped)
list(JOIN skipped "\n  " lines)
message("Skipped, ${count} in all, and why:\n  ${lines}")
