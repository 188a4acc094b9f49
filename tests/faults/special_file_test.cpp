// SPDX-License-Identifier: MIT
// FIFOs, sockets and device nodes where the updater wants a file, on the real
// file system: the run never opens one, so it never blocks on one, and each
// reads as a name not there (an input the probe asks for, a unique file) or
// is refused (a template, the group file, a screen). The cases are the
// in-memory run's table (updater/special_file_cases.h).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "faults/fault_support.h"
#include "kit/files.h"
#include "updater/board_fixture.h"
#include "updater/special_file_cases.h"

namespace cord::test {
namespace {

// Makes a special file of `kind` ("fifo", "socket", "device") at `path`;
// false when this host or user cannot.
bool MakeSpecial(const std::string& kind, const std::string& path) {
  if (kind == "fifo") return mkfifo(path.c_str(), 0666) == 0;
  if (kind == "device") return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Bound by its name in its own directory: scratch paths may be too long.
  const std::string dir = path.substr(0, path.rfind('/'));
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::string here = std::filesystem::current_path();
  bool made = false;
  if (sock >= 0 && chdir(dir.c_str()) == 0) {
    name.copy(address.sun_path, sizeof address.sun_path - 1);
    made = bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    made = chdir(here.c_str()) == 0 && made;
  }
  if (sock >= 0) close(sock);
  return made;
}

// Runs the updater in `directory`, killing it after 10 s: its output, and
// whether it ended by itself.
ProcessResult RunBounded(const std::string& directory, bool* ended) {
  ScratchDir capture;
  const std::string output = capture / "output";
  const pid_t pid = Start(CORDVANE_BIN, directory, Launch{}, output);
  int status = 0;
  *ended = false;
  for (int waited = 0; waited < 1000; ++waited) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      *ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!*ended) {
    kill(pid, SIGKILL);
    Wait(pid);
  }
  ProcessResult result;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.output = ReadFile(output);
  return result;
}

// The cases of the in-memory table, on disk.
TEST(SpecialFileProcessTest, NoneIsOpenedOrWaitedOn) {
  for (const char* kind : {"fifo", "socket", "device"}) {
    for (const SpecialFileCase& c : kSpecialFileCases) {
      SCOPED_TRACE(std::string(kind) + " as " + c.where);
      Board board;
      OutputsThatChange(board, 1);
      if (board.Exists(c.where)) board.Remove(c.where);
      if (!MakeSpecial(kind, board.c(c.where))) {
        ASSERT_STRNE(kind, "fifo");
        ASSERT_STRNE(kind, "socket");
        std::printf("skipped: no %s can be made here (%s)\n", kind,
                    RunningAsRoot() ? "root" : "not root");
        break;
      }
      bool ended = false;
      const ProcessResult result = RunBounded(board.c(), &ended);
      EXPECT_TRUE(ended) << "the run waited on the " << kind;
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_TRUE(result.output.starts_with(c.outcome)) << result.output;
    }
  }
}

}  // namespace
}  // namespace cord::test
