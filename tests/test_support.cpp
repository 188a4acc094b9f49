/*
 * Gives the tests scratch directories, whole-file reading and writing, and a way to run a program
 * and collect its output. RunProgram builds on the rest: it puts the input in a scratch directory,
 * lets the child write its output and errors there, and reads both back once the child has ended.
 * The directory and all in it go when its object does, so results are returned as copies.
 */
#include "test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace cord::test {

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/cordtest.XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable buffer with its
  // own NUL at the end.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) std::abort();
  path_ = buffer.data();
}

ScratchDir::~ScratchDir() {
  // The form with an error code reports a failed removal without throwing, since an exception
  // leaving a destructor would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed ASSERT returns from this function only; the calling test is marked as failed but goes
  // on.
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An EXPECT, because ASSERT cannot be used in a function that returns a value. An unreadable
  // file fails the test and gives an empty text.
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool FileExists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a link whose target is missing still counts as existing.
  return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // The directory is walked in no fixed order, so sorting lets tests compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Reads a descriptor to its end.
std::string Drain(int fd) {
  std::string all;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    // A signal may interrupt the read before any data arrives; that is no end of input.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(buffer, static_cast<std::size_t>(n));
  }
  return all;
}

}  // namespace

ProcessResult RunProgram(const std::string& binary, const std::string& directory,
                         const std::string& input, const std::vector<std::string>& args) {
  ProcessResult result;
  // Output and errors go to files so that a large output cannot block the child.
  ScratchDir capture;
  std::string out_path = capture / "out";
  std::string err_path = capture / "err";
  std::string in_path = capture / "in";
  WriteFile(in_path, input);
  // The pointers refer to the caller's strings, which stay in place until the child has replaced
  // itself. The list is built before the fork and must end with a null pointer.
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The files are opened before the change of directory, so a relative TMPDIR still works. A
    // relative program path, however, is looked up from the new directory.
    if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(binary.c_str(), argv.data());
    // Reached only if execv fails. _exit leaves out the exit handlers and buffered output copied
    // from the test process, which would otherwise run or appear twice.
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit code, so the result keeps its initial status.
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  int fd = open(out_path.c_str(), O_RDONLY);
  result.output = Drain(fd);
  close(fd);
  fd = open(err_path.c_str(), O_RDONLY);
  result.errors = Drain(fd);
  close(fd);
  return result;
}

// Permission bits do not hold root back, so a test that expects a refused access has to know this.
bool RunningAsRoot() { return geteuid() == 0; }

}  // namespace cord::test
