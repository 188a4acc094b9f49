// SPDX-License-Identifier: MIT
// One session of the configuration editor for tests: the editor run to its
// end as the program runs it, over the console model and scripted keys.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/program_end_report.h"
#include "dos/dos_drives.h"
#include "editor/config_editor.h"
#include "kit/script_keys.h"
#include "platform/posix_fs.h"
#include "records/probe.h"

namespace cord::test {

// A row's text without its trailing blanks.
inline std::string Trimmed(const Console& console, int row) {
  std::string text = console.RowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Rows `from` to `to`, each trimmed.
inline std::vector<std::string> Rows(const Console& console, int from, int to) {
  std::vector<std::string> rows;
  for (int row = from; row <= to; ++row) rows.push_back(Trimmed(console, row));
  return rows;
}

// One editor session in a start directory of its own on the real disk.
class EditorSession {
 public:
  explicit EditorSession(const std::string& directory) {
    std::string error;
    drives_ = DosDrives::Open(RealFs(), directory, &error);
    EXPECT_TRUE(drives_) << error;
  }
  // Runs the editor to its end as the program does; `quit` tells whether it
  // ended by quitting, not by a stop.
  void Run() {
    RunToEnd(console, EditorRules(), nullptr, [&] {
      ConfigEditor editor(*drives_, console, keys);
      editor.Run();
      quit = true;
    });
  }
  Console console;
  ScriptKeys keys;
  bool quit = false;

 private:
  std::optional<DosDrives> drives_;
};

}  // namespace cord::test
