// SPDX-License-Identifier: MIT
// The disc editor's live check: the line it gives for a slot's unique file
// on the drives of a small board, and the worker that keeps a slow drive
// from holding the keys.
#include "editor/unique_file_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "editor/disc_editor.h"
#include "editor/live_check.h"
#include "kit/files.h"
#include "kit/scratch_dir.h"
#include "kit/script_keys.h"
#include "platform/posix_fs.h"

namespace cord {
namespace {

using test::ScratchDir;
using test::ScriptKeys;
using test::WriteFile;

// D: and E: with a few files; F: enabled in the tests but with no entry.
class UniqueFileCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"dosdevices", "cd1", "cd2", "cd1/GAMES"})
      mkdir((dir_ / folder).c_str(), 0755);
    ASSERT_EQ(symlink("../cd1", (dir_ / "dosdevices/d:").c_str()), 0);
    ASSERT_EQ(symlink("../cd2", (dir_ / "dosdevices/e:").c_str()), 0);
    for (const char* file : {"cd1/ONE.ID", "cd1/games/galactic.exe", "cd1/both.id", "cd2/BOTH.ID"})
      WriteFile(dir_ / file, "");
    std::string error;
    drives_ = DosDrives::Open(RealFs(), dir_.path(), &error);
    ASSERT_TRUE(drives_) << error;
  }
  ScratchDir dir_;
  std::optional<DosDrives> drives_;
};

TEST_F(UniqueFileCheckTest, SaysWhereTheFileIsAsTheUpdaterWouldFindIt) {
  struct Case {
    const char* name;
    const char* earlier;  // slot 1's unique file ("" none); the slot checked is 2
    const char* file;
    std::vector<int> drives;
    std::string line;
  };
  const Case cases[] = {
      {"found", "", "\\ONE.ID", {4, 5}, "Found in drive D:"},
      {"found in any case", "", "\\games\\GALACTIC.EXE", {4, 5}, "Found in drive D:"},
      {"only drives enabled count", "", "\\ONE.ID", {5}, "Not in any drive now (E:)"},
      {"not found", "", "\\TWO.ID", {4, 5}, "Not in any drive now (D: E:)"},
      {"a drive with no entry",
       "",
       "\\TWO.ID",
       {4, 6},
       "Not in any drive now (D: F:); F: Device unavailable"},
      {"two drives",
       "",
       "\\BOTH.ID",
       {4, 5},
       "In D: E: at once: the file is not unique to one disc"},
      {"an earlier slot's disc",
       "\\BOTH.ID",
       "\\ONE.ID",
       {4, 5},
       "Found in D:, but D: counts as slot 1, whose file is there too: First"},
      {"an earlier slot elsewhere",
       "\\BOTH.ID",
       "\\ONE.ID",
       {4},
       "Found in D:, but D: counts as slot 1, whose file is there too: First"},
      {"an earlier slot not there", "\\TWO.ID", "\\ONE.ID", {4, 5}, "Found in drive D:"},
      {"a part longer than 8.3",
       "",
       "\\GAMESCOLLECTION\\GALACTIC.EXE",
       {4},
       "Not a DOS path: DOS takes it for \\GAMESCOL\\GALACTIC.EXE"},
      {"a drive letter",
       "",
       "D:\\ONE.ID",
       {4},
       "Not a DOS path: no drive letter: cordvane puts each drive's before it"},
      {"a refused character", "", "\\ONE+TWO.ID", {4}, "Not a DOS path: no DOS name holds \"+\""},
      {"no drive enabled",
       "",
       "\\ONE.ID",
       {},
       "No CD drive is enabled: choose them with D in the main menu"},
      {"no unique file",
       "",
       "",
       {4},
       "No unique file: cordvane cannot tell when this disc is in a drive"},
  };
  for (const Case& c : cases) {
    EditorSlots slots;
    slots[0].DiscName.Assign("First");
    slots[0].UniqueFile.Assign(c.earlier);
    slots[1].GroupNumber = 2.0f;
    slots[1].UniqueFile.Assign(c.file);
    DriveTable table;
    for (int drive : c.drives) table[drive] = -1.0f;
    UniqueFileQuestion question = AskWhereUniqueFileIs(slots, 2, table);
    EXPECT_EQ(WhereIsUniqueFile(*drives_, question), c.line) << c.name;
    EXPECT_LE(WhereIsUniqueFile(*drives_, question).size(), 80u) << c.name;
  }
}

// A slot that holds nothing says nothing; asking cleans no field in the
// slots themselves (a never-written field is saved as it was).
TEST_F(UniqueFileCheckTest, AnEmptySlotSaysNothingAndAskingChangesNoSlot) {
  EditorSlots slots;
  DriveTable table;
  table[4] = -1.0f;
  EXPECT_EQ(WhereIsUniqueFile(*drives_, AskWhereUniqueFileIs(slots, 1, table)), "");
  for (const DiscRecord& slot : slots) EXPECT_EQ(slot.UniqueFile.Text(), std::string(40, '\0'));
}

// A latch the tests' probes wait on, as a spun-down drive would hold them
// (for 5 s at most, so that a fault shows as a failure, not a hang).
struct Latch {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    opened.wait_for(lock, std::chrono::seconds(5), [&] { return open; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    opened.notify_all();
  }
};

// Waits up to two seconds for an answer.
std::optional<std::string> AnswerWithin(LiveCheck& check) {
  for (int i = 0; i < 200; ++i) {
    if (std::optional<std::string> answer = check.TakeAnswer()) return answer;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

TEST(LiveCheckTest, OnlyTheLatestQuestionIsAnsweredAndOnce) {
  auto latch = std::make_shared<Latch>();
  LiveCheck check;
  EXPECT_FALSE(check.pending());
  check.Ask([latch] {
    latch->Wait();
    return std::string("stale");
  });
  check.Ask([] { return std::string("latest"); });
  EXPECT_TRUE(check.pending());
  latch->Open();
  EXPECT_EQ(AnswerWithin(check), "latest");
  EXPECT_FALSE(check.pending());
  EXPECT_EQ(check.TakeAnswer(), std::nullopt);
  // A question dropped before its answer came gives none.
  check.Ask([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return std::string("dropped");
  });
  check.Cancel();
  EXPECT_FALSE(check.pending());
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(check.TakeAnswer(), std::nullopt);
}

// A probe that never returns holds neither the keys nor the end: the disc
// editor takes every key at once, and the check's end waits only briefly.
TEST(LiveCheckTest, AStuckProbeHoldsNeitherTheKeysNorTheEnd) {
  auto latch = std::make_shared<Latch>();
  std::atomic<int> asked{0};
  EditorSlots slots;
  for (DiscRecord& slot : slots) slot.UniqueFile.Assign("\\X.ID");
  DriveTable table;
  table[4] = -1.0f;
  Console console;
  ScriptKeys keys;
  keys.Type("nnnr");
  // The first key comes once the first probe is stuck.
  keys.before_key = [&] {
    for (int i = 0; i < 200 && asked.load() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  const auto start = std::chrono::steady_clock::now();
  {
    LiveCheck check;
    EditDiscs(console, keys, slots, table, {check, [latch, &asked](const UniqueFileQuestion&) {
                                              ++asked;
                                              latch->Wait();
                                              return std::string("late");
                                            }});
    EXPECT_EQ(keys.left(), 0u);
    EXPECT_EQ(console.status_line(), "");  // R takes the status line away
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(LiveCheck::kExitWaitMs + 1000));
  EXPECT_GE(asked.load(), 1);
  latch->Open();  // the worker left behind ends on its own
}

}  // namespace
}  // namespace cord
