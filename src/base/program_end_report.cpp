// SPDX-License-Identifier: MIT
#include "base/program_end_report.h"

#include <chrono>
#include <new>
#include <string>
#include <thread>

#include "base/cp437.h"
#include "base/failure.h"
#include "base/program_end.h"
#include "base/report_text.h"

namespace cord {

namespace {

void WritePlain(Console& console, std::string_view text) {
  for (char c : text) console.WriteChar(static_cast<uint8_t>(c));
}

}  // namespace

void WriteStopReport(Console& console, std::string_view message, std::string_view module,
                     std::string_view address) {
  console.LineEnd();
  WritePlain(console, message);
  WritePlain(console, " in line 0 of module ");
  WritePlain(console, module);
  WritePlain(console, " at address ");
  WritePlain(console, address);
  console.LineEnd();
  console.Refresh();
}

void WriteDetailLine(Console& console, std::string_view detail) {
  // A line each for what a detail tells on lines of its own, each cut to a
  // sane length.
  while (!detail.empty()) {
    const std::size_t end = detail.find('\n');
    // The lines are the detail's own: a control byte left in one is shown.
    console.WriteWholeLine(HostTextToCp437(CutLine(ShowControls(detail.substr(0, end)))));
    if (end == std::string_view::npos) break;
    detail.remove_prefix(end + 1);
  }
}

void ClosingPrompt(Console& console, KeySource* keys, std::chrono::milliseconds pause) {
  if (keys == nullptr) return;
  console.LineEnd();
  WritePlain(console, "Hit any key to return to system");
  console.Refresh();
  if (pause.count() > 0) std::this_thread::sleep_for(pause);
  try {
    keys->Discard();
    keys->Next();
  } catch (const Terminated&) {
    // Told to end while waiting: end without the key.
  }
  console.LineEnd();
  console.Refresh();
}

int RunToEnd(Console& console, const ProgramRules& rules, KeySource* prompt_keys,
             const std::function<void()>& body, bool* failed,
             std::chrono::milliseconds prompt_pause) {
  bool reported = true;
  try {
    body();
    reported = false;
  } catch (const Failure& failure) {
    WriteStopReport(console, FailureMessage(failure.number()), rules.module,
                    FailureAddress(failure.where()));
    WriteDetailLine(console, failure.detail());
    ClosingPrompt(console, prompt_keys, prompt_pause);
  } catch (const StopRequested& stop) {
    console.LineEnd();
    WriteStopReport(console, "STOP", rules.module, FailureAddress(stop.where));
    WriteDetailLine(console, stop.detail);
    ClosingPrompt(console, prompt_keys, prompt_pause);
  } catch (const BreakRequested&) {
    reported = false;  // the sysop's own Ctrl-C
    ClosingPrompt(console, prompt_keys, prompt_pause);
  } catch (const RunEnded&) {
    // Only the probe's failure line ends a run so; it stays reported.
  } catch (const Terminated&) {
    reported = false;
  } catch (const std::bad_alloc&) {
    WriteStopReport(console, FailureMessage(kOutOfMemory), rules.module,
                    FailureAddress(std::source_location::current()));
    WriteDetailLine(console, "the host gave no more memory");
    ClosingPrompt(console, prompt_keys, prompt_pause);
  } catch (const std::exception& error) {
    // Nothing should get here; if it does, it still ends as a failure with
    // exit status 0 rather than as a crash.
    WriteStopReport(console, FailureMessage(0), rules.module,
                    FailureAddress(std::source_location::current()));
    WriteDetailLine(console, error.what());
    ClosingPrompt(console, prompt_keys, prompt_pause);
  }
  if (failed != nullptr) *failed = reported;
  return 0;
}

}  // namespace cord
