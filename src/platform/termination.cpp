// SPDX-License-Identifier: MIT
// The termination handler and what it is given: fixed slots of temporary
// file names and one saved terminal, read with async-signal-safe calls only.
#include "platform/termination.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace cord {
namespace {

// The most named temporaries one run has at once: the updater has three.
constexpr int kNotes = 16;

struct Note {
  volatile sig_atomic_t used = 0;
  int directory = -1;  // the handle of the directory the name is in
  char name[NAME_MAX + 1] = {};
};
Note g_notes[kNotes];

// HeldTermination objects alive, the outermost of which holds the signals.
int g_holds = 0;

volatile sig_atomic_t g_terminal_noted = 0;
int g_terminal_fd = -1;
termios g_terminal_saved{};

void OnTermination(int) {
  for (Note& note : g_notes) {
    if (note.used != 0) unlinkat(note.directory, note.name, 0);
  }
  if (g_terminal_noted != 0) tcsetattr(g_terminal_fd, TCSANOW, &g_terminal_saved);
  _exit(0);
}

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void EndOnTermination() {
  struct sigaction action {};
  action.sa_handler = OnTermination;
  // The handler ends the program; the others wait meanwhile.
  action.sa_mask = TerminationSignals();
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
  // A write beyond the file size limit (ulimit -f) then fails with EFBIG,
  // a full disk, instead of killing the program with its files half done.
  signal(SIGXFSZ, SIG_IGN);
}

HeldTermination::HeldTermination() {
  // Within a hold already (the commits of one run, each held, held together)
  // the signals wait as they are: no call to the kernel.
  if (g_holds++ > 0) return;
  sigset_t set = TerminationSignals();
  sigprocmask(SIG_BLOCK, &set, &old_);
}

HeldTermination::~HeldTermination() {
  if (--g_holds == 0) sigprocmask(SIG_SETMASK, &old_, nullptr);
}

void PauseLettingTerminationThrough(std::chrono::milliseconds pause) {
  sigset_t through;
  sigprocmask(SIG_BLOCK, nullptr, &through);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigdelset(&through, signal);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(pause);
  const timespec time{static_cast<time_t>(seconds.count()),
                      static_cast<long>(std::chrono::nanoseconds(pause - seconds).count())};
  // The mask is changed for the sleep alone, atomically with it.
  ppoll(nullptr, 0, &time, &through);
}

int NoteTemporary(int directory, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  for (int i = 0; i < kNotes; ++i) {
    Note& note = g_notes[i];
    if (note.used != 0) continue;
    note.directory = directory;
    std::memcpy(note.name, name.c_str(), name.size() + 1);
    // The name is whole before the handler may look at it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    note.used = 1;
    return i;
  }
  return -1;
}

void ForgetTemporary(int note) {
  if (note >= 0 && note < kNotes) g_notes[note].used = 0;
}

void NoteTerminal(int fd, const termios& saved) {
  g_terminal_noted = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_terminal_fd = fd;
  g_terminal_saved = saved;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_terminal_noted = 1;
}

void ForgetTerminal() { g_terminal_noted = 0; }

}  // namespace cord
