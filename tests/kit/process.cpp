// SPDX-License-Identifier: MIT
#include "kit/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "kit/files.h"
#include "kit/scratch_dir.h"

namespace cord::test {

ProcessResult RunProgram(const std::string& binary, const std::string& directory,
                         const std::string& input, const std::vector<std::string>& args) {
  ProcessResult result;
  // Output and errors go to files so that a large output cannot block the child.
  ScratchDir capture;
  const std::string out_path = capture / "out";
  const std::string err_path = capture / "err";
  const std::string in_path = capture / "in";
  // Written before the fork, so the child finds the whole input when it opens the file.
  WriteFile(in_path, input);
  // The pointers borrow from `binary` and `args`, which outlive the call; execv needs the null at
  // the end.
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  // A failed fork gives exit_status -1 and empty texts.
  if (pid < 0) return result;
  if (pid == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The files are opened before chdir, so a relative capture path still resolves, while a
    // relative `binary` is looked up from `directory`. _exit skips destructors, so the child does
    // not remove the parent's capture directory.
    if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait; only then is it tried again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  result.output = ReadFile(out_path);
  result.errors = ReadFile(err_path);
  return result;
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty entry in PATH means the current directory: "/bin::/usr/bin" tries "./name" second.
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

bool RunningAsRoot() { return geteuid() == 0; }

}  // namespace cord::test
