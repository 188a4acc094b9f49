// SPDX-License-Identifier: MIT
// How a program ends when it is told to (SIGTERM from systemd's stop, SIGHUP
// from a closed terminal, SIGINT from Ctrl-C): at once, at any moment, leaving
// no file of its own behind and the terminal as it found it.
//
// The handler works only with what is set aside for it here: the names of the
// run's named temporary files, which it removes, and one terminal's saved
// settings, which it puts back; then the program ends with exit status 0.
// Old files are never touched: they are replaced only by a rename or an
// in-place rewrite done while the signals are held.
#pragma once

#include <signal.h>
#include <termios.h>

#include <chrono>
#include <string>

namespace cord {

// Installs the handler for SIGTERM, SIGINT and SIGHUP, and ignores SIGXFSZ so
// that the file size limit is a failing write. A view that reads the
// terminal itself may put its own handlers in place while it lives.
void EndOnTermination();

// While alive, the three signals wait: what is done under it (making a named
// temporary file and noting it, replacing the old files) is done whole
// before the program ends.
class HeldTermination {
 public:
  HeldTermination();
  ~HeldTermination();
  HeldTermination(const HeldTermination&) = delete;
  HeldTermination& operator=(const HeldTermination&) = delete;

 private:
  sigset_t old_{};  // the mask the outermost hold puts back
};

// Sleeps for `pause` with the three signals let through even within a hold,
// so that a wait the run makes (for a lock another program keeps) never
// keeps a termination waiting: one that comes ends the program at once.
void PauseLettingTerminationThrough(std::chrono::milliseconds pause);

// Notes a named temporary file, `name` in the directory open on handle
// `directory` (which stays open while noted), for removal on termination;
// returns its note, or -1 when the name is too long or the notes are all taken (the file is
// then left, and a later run removes it once it is old). Call it with the
// signals held, together with making the file.
int NoteTemporary(int directory, const std::string& name);
// The file is renamed or removed: no longer the handler's. -1 does nothing.
void ForgetTemporary(int note);

// The settings of terminal `fd` to put back on termination (a raw terminal
// notes its old settings), and their forgetting once put back.
void NoteTerminal(int fd, const termios& saved);
void ForgetTerminal();

}  // namespace cord
