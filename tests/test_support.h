// Helpers shared by the tests: scratch directories that clean up after
// themselves, whole-file reads and writes, and running a program as a process.
#pragma once

#include <string>
#include <vector>

namespace cord::test {

// A fresh directory under the system's temporary directory, removed with all
// it holds when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// Writes `bytes` to `path`, creating the directories above it.
void WriteFile(const std::string& path, const std::string& bytes);
// The whole file; fails the current test when it cannot be read.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// Names of the entries of a directory, sorted.
std::vector<std::string> ListDir(const std::string& path);

// What a finished program left behind.
struct ProcessResult {
  int exit_status = -1;  // -1 when it did not exit normally
  std::string output;    // standard output
  std::string errors;    // standard error
};

// Runs `binary` with `args` (none by default) in `directory`, feeding
// `input` on standard input (a file, so neither standard input nor output
// is a terminal).
ProcessResult RunProgram(const std::string& binary, const std::string& directory,
                         const std::string& input = "", const std::vector<std::string>& args = {});

// True when the tests run as root (mounting a tmpfs is then possible).
bool RunningAsRoot();

}  // namespace cord::test
