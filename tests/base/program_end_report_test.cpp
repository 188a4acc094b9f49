// SPDX-License-Identifier: MIT
#include "base/program_end_report.h"

#include <gtest/gtest.h>

#include <regex>

#include "base/failure.h"
#include "base/program_end.h"
#include "kit/recording_view.h"
#include "records/probe.h"

namespace cord {
namespace {

using test::RecordingView;

// A keyboard holding a given number of keys.
class CountingKeys : public KeySource {
 public:
  // Hands out a key at once, so a prompt cannot block the test, and counts the read so that the
  // test can tell whether a prompt waited.
  KeyPress Next() override {
    ++reads;
    return KeyPress::Char('x');
  }
  std::optional<KeyPress> Poll() override { return std::nullopt; }
  void Discard() override { ++discards; }
  int reads = 0;
  int discards = 0;
};

// One way for a program body to end. The body picks it by what it throws, or by returning
// normally; prompts and reported are separate because a break prompts for a key but is not
// reported as a failure.
struct EndCase {
  const char* name;
  std::function<void()> body;
  const char* expected;  // regular expression over the stream
  bool prompts;
  bool reported;  // told to the caller as a failure (--exit-status)
};

TEST(StopReportTest, EveryWayOutEndsWithStatusZeroAndTheRightText) {
  const EndCase cases[] = {
      {"failure", [] { Fail(62); },
       "^before\n\nInput past end of file in line 0 of module CORDVANE at address "
       "[0-9A-F]{4}:[0-9A-F]{4}\n\nHit any key to return to system\n$",
       true, true},
      {"unknown number", [] { Fail(99); }, "^before\n\nUnprintable error in line 0 of", true, true},
      // The detail line stands right below the report, the prompt after it.
      {"failure with its detail",
       [] { Fail(53, "C:\\CV\\CORDVANE.ASC (/srv/bbs/CV/CORDVANE.ASC): No such file"); },
       "^before\n\nFile not found in line 0 of module CORDVANE at address [0-9A-F]{4}:[0-9A-F]{4}\n"
       "C:\\\\CV\\\\CORDVANE\\.ASC \\(/srv/bbs/CV/CORDVANE\\.ASC\\): No such file\n"
       "\nHit any key to return to system\n$",
       true, true},
      // A detail of several lines is a line each; a monstrous one is cut.
      {"detail of two lines",
       [] { Fail(75, "C:\\PB\\FGROUPS.PB: Permission denied\nCORDVANE.CFG is 0 bytes"); },
       "at address [0-9A-F]{4}:[0-9A-F]{4}\nC:\\\\PB\\\\FGROUPS\\.PB: Permission denied\n"
       "CORDVANE\\.CFG is 0 bytes\n\nHit any key",
       true, true},
      {"detail of 50 MB", [] { Fail(6, std::string(50'000'000, '7')); },
       "at address [0-9A-F]{4}:[0-9A-F]{4}\n7{300,400}\\.\\.\\. \\(50000000 bytes\\)\n\nHit any "
       "key",
       true, true},
      {"stop", [] { throw StopRequested{}; },
       "^before\n\n\nSTOP in line 0 of module CORDVANE at address ", true, true},
      {"stop with its detail",
       [] {
         StopRequested stop;
         stop.detail = "G: has no entry in dosdevices";
         throw stop;
       },
       "\nSTOP in line 0 of module CORDVANE at address [0-9A-F]{4}:[0-9A-F]{4}\n"
       "G: has no entry in dosdevices\n\nHit any key to return to system\n$",
       true, true},
      {"break", [] { throw BreakRequested{}; }, "^before\n\nHit any key to return to system\n$",
       true, false},
      {"run ended", [] { throw RunEnded{}; }, "^before\n$", false, true},
      {"terminated", [] { throw Terminated{}; }, "^before\n$", false, false},
      {"normal", [] {}, "^before\n$", false, false},
  };
  for (const EndCase& c : cases) {
    RecordingView view;
    Console console;
    console.SetView(&view);
    CountingKeys keys;
    console.WriteText("before", Ending::kLineEnd);
    bool failed = !c.reported;
    int status = RunToEnd(console, UpdaterRules(), &keys, c.body, &failed,
                          /*prompt_pause=*/std::chrono::milliseconds(0));
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(failed, c.reported) << c.name;
    EXPECT_TRUE(std::regex_search(view.text, std::regex(c.expected))) << c.name << ":\n"
                                                                      << view.text;
    EXPECT_EQ(keys.reads, c.prompts ? 1 : 0) << c.name;
    EXPECT_EQ(keys.discards, c.prompts ? 1 : 0) << c.name;
  }
}

TEST(StopReportTest, NoPromptWithoutAnInteractiveConsole) {
  RecordingView view;
  Console console;
  console.SetView(&view);
  // The null key source is what suppresses the prompt. The report itself is still written.
  RunToEnd(console, EditorRules(), nullptr, [] { Fail(5); });
  // The editor's module name is padded to 8 characters: two blanks follow it.
  EXPECT_NE(view.text.find("Illegal function call in line 0 of module CORDCFG  at address "),
            std::string::npos);
  EXPECT_EQ(view.text.find("Hit any key"), std::string::npos);
}

TEST(StopReportTest, AddressIdentifiesThePlaceOfTheFailure) {
  auto here = std::source_location::current();
  // Must stay a separate call on its own line: the two source locations have to differ for the
  // addresses to differ.
  auto there = std::source_location::current();
  EXPECT_TRUE(std::regex_match(FailureAddress(here), std::regex("[0-9A-F]{4}:[0-9A-F]{4}")));
  EXPECT_NE(FailureAddress(here), FailureAddress(there));
  // The same place gives the same address each time, so reports of one failure can be matched.
  EXPECT_EQ(FailureAddress(here), FailureAddress(here));
}

}  // namespace
}  // namespace cord
