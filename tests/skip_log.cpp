// SPDX-License-Identifier: MIT
// Notes each skipped test with its reason in the file CORD_SKIP_LOG names, so
// that the reasons can be listed after a run (ctest shows a skip's output only
// when verbose). Linked into every test executable; registers itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class SkipLog : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& info) override {
    const ::testing::TestResult& result = *info.result();
    const char* log = std::getenv("CORD_SKIP_LOG");
    if (!result.Skipped() || log == nullptr || *log == '\0') return;
    std::string line = std::string(info.test_suite_name()) + "." + info.name() + ":";
    for (int i = 0; i < result.total_part_count(); ++i) {
      const ::testing::TestPartResult& part = result.GetTestPartResult(i);
      if (part.skipped() && *part.message() != '\0') line += std::string(" ") + part.message();
    }
    line += "\n";
    // One short write in append mode: tests running at once do not mix lines.
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = write(fd, line.data(), line.size());
    close(fd);
  }
};

const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SkipLog);
  return true;
}();

}  // namespace
