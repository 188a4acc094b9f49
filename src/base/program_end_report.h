// SPDX-License-Identifier: MIT
// How a program ends: the fatal stop report, the closing prompt at an
// interactive console, and the one place that turns every way out into them.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include "base/console.h"
#include "base/key_source.h"
#include "base/program_rules.h"

namespace cord {

// Writes the report at the cursor: a line end, the message, " in line 0 of
// module " and the 8-character module name, " at address " and the address,
// and a line end.
void WriteStopReport(Console& console, std::string_view message, std::string_view module,
                     std::string_view address);

// The detail line that follows a report: `detail` (host text) as one whole
// line; nothing when it is empty.
void WriteDetailLine(Console& console, std::string_view detail);

// The closing prompt's pause before it throws away the keys typed ahead:
// long enough for a key pressed as the report came up to be among them.
constexpr std::chrono::milliseconds kPromptPause{300};

// At an interactive console (`keys` not null): a line end, "Hit any key to
// return to system", the pause, typed keys discarded, one key awaited, and
// a line end. Tests with keys of their own give no pause.
void ClosingPrompt(Console& console, KeySource* keys,
                   std::chrono::milliseconds pause = kPromptPause);

// Runs a program's body and ends it the way the rules say for whatever ends
// it: a failure gives the stop report with its message, a stop the report
// with "STOP", each followed by the detail line of what failed, and both,
// like Ctrl-C, the closing prompt; a run ended early or
// a termination ends quietly. `prompt_keys` is null unless standard input and
// output are both the console. Returns the exit status, which is always 0;
// `failed`, when given, is set when the program reported a failure: a stop
// report, or a run ended after the probe's failure line. `prompt_pause` is
// the closing prompt's.
int RunToEnd(Console& console, const ProgramRules& rules, KeySource* prompt_keys,
             const std::function<void()>& body, bool* failed = nullptr,
             std::chrono::milliseconds prompt_pause = kPromptPause);

}  // namespace cord
