// SPDX-License-Identifier: MIT
// Line entry against the console model and a scripted keyboard: editing keys,
// screen rows, retries, Ctrl-C, and the single-key readers.
#include "editor/line_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/key_source.h"
#include "base/program_end.h"
#include "kit/script_keys.h"

namespace cord {
namespace {

using test::ScriptKeys;

// Keyboards of these tests find nothing waiting once their keys are used up,
// as PollKey on an idle keyboard does.
constexpr ScriptKeys::PollAtEnd kIdleAtEnd = ScriptKeys::PollAtEnd::kNothing;

// Counts beeps and redraw requests.
class CountingView : public ConsoleView {
 public:
  // Beeps are counted so that a test can demand an exact number, zero included: a key that wrongly
  // beeps fails its case even when the line comes out right.
  void Beeped() override { ++beeps; }
  void Refresh(const Console&) override { ++refreshes; }
  int beeps = 0;
  int refreshes = 0;
};

// Part of a key script: typed characters or single key presses.
struct Piece {
  // The constructors are not explicit, so one brace list can mix strings and key presses. This
  // overload is needed because a literal would otherwise take two user conversions, to std::string
  // and then to Piece, which C++ does not chain.
  Piece(const char* typed) : Piece(std::string(typed)) {}
  Piece(const std::string& typed) {
    // The cast keeps a character code above 127 from turning negative where char is signed.
    for (char c : typed) keys.push_back(KeyPress::Char(static_cast<uint8_t>(c)));
  }
  Piece(KeyPress key) : keys{key} {}
  std::vector<KeyPress> keys;
};

// Joins the pieces into one flat script, one press per typed character: {"abc", kHome, "x"} gives
// five presses.
std::vector<KeyPress> Keys(std::initializer_list<Piece> pieces) {
  std::vector<KeyPress> out;
  for (const Piece& p : pieces) out.insert(out.end(), p.keys.begin(), p.keys.end());
  return out;
}

// Masking to the low five bits gives the control code: 'E' is 0x45 and becomes 5, 'Z' is 0x5A and
// becomes 26.
KeyPress Ctrl(char letter) { return KeyPress::Char(static_cast<uint8_t>(letter & 0x1F)); }
// Keys without a character carry a scan code, kept apart from character codes: Ext(30) is Alt-A,
// while KeyPress::Char(30) is a control character. The beep case below uses both.
KeyPress Ext(uint8_t scan_code) { return KeyPress::Extended(scan_code); }
const KeyPress kEnter = KeyPress::Char(13);
const KeyPress kBackspace = KeyPress::Char(8);
const KeyPress kTab = KeyPress::Char(9);
const KeyPress kEsc = KeyPress::Char(27);
const KeyPress kHome = Ext(scan::kHome);
const KeyPress kEnd = Ext(scan::kEnd);
const KeyPress kLeft = Ext(scan::kLeft);
const KeyPress kRight = Ext(scan::kRight);
const KeyPress kIns = Ext(scan::kIns);
const KeyPress kDel = Ext(scan::kDel);

// A row's text without its trailing blanks.
std::string Trimmed(const Console& console, int row) {
  std::string text = console.RowText(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// GoogleTest builds a new fixture for each test, so the screen, the cursor and the counts start
// afresh. Tests that need several screens make their own Console and do without this view.
class LineEntryTest : public ::testing::Test {
 protected:
  void SetUp() override { console.SetView(&view); }
  Console console;
  CountingView view;
};

// One row of the table below: the keys pressed, the line EditLine must return and the exact number
// of beeps on the way.
struct EditCase {
  const char* name;
  std::vector<KeyPress> keys;  // Enter is added
  std::string line;
  int beeps;
};

// Most cases end by typing x, since the place where x lands shows the position and whether insert
// is on. In "Backspace keeps insert", abc with Left and Backspace leaves "ac" at position 1; x
// then gives "axc", where overtyping would give "ax".
TEST(LineEntryEditing, KeysGiveLine) {
  // A line of the greatest length, 255. A further character or an insert is refused with a beep,
  // and so is Right at the end, as it types a blank there; overtyping does not lengthen the line
  // and passes silently.
  const std::string a255(255, 'a');
  // Tab goes to the next multiple of 8, counted from the start of the line: after "ab" it fills
  // positions 2 to 7. From 247 it reaches 248 with one blank; from 250 the next stop would be 256,
  // past the limit, so it beeps and adds nothing. The beeping-keys case holds 14 such keys, one
  // beep each, and typing goes on after them.
  const std::vector<EditCase> cases = {
      {"overtype after Home", Keys({"abc", kHome, "x"}), "xbc", 0},
      {"insert after Home", Keys({"abc", kHome, kIns, "x"}), "xabc", 0},
      {"Backspace at position 0", Keys({"abc", kHome, kBackspace}), "bc", 0},
      {"Backspace before position", Keys({"abcd", kLeft, kLeft, kBackspace}), "acd", 0},
      {"Backspace on empty line", Keys({kBackspace}), "", 0},
      {"Right at end types blank", Keys({"abc", kRight}), "abc ", 0},
      {"Right moves", Keys({"abc", kHome, kRight, "x"}), "axc", 0},
      {"Left at position 0", Keys({kLeft, "x"}), "x", 0},
      {"Del at position", Keys({"abc", kLeft, kDel}), "ab", 0},
      {"Del at end", Keys({"abc", kDel}), "abc", 0},
      {"Ctrl-End", Keys({"abcdef", kHome, kRight, kRight, Ext(scan::kCtrlEnd)}), "ab", 0},
      {"Ctrl-E", Keys({"abcdef", kHome, kRight, kRight, Ctrl('E')}), "ab", 0},
      {"Esc", Keys({"abc", kEsc, "x"}), "x", 0},
      {"Ctrl-U", Keys({"abc", Ctrl('U'), "x"}), "x", 0},
      {"Tab to column of 8", Keys({"ab", kTab, "c"}), "ab      c", 0},
      {"Tab inserts", Keys({"abcd", kHome, kIns, kTab}), "        abcd", 0},
      {"Tab overtypes", Keys({"abcdefghij", kHome, kTab, "x"}), "        xj", 0},
      {"Ctrl-Left", Keys({"one two three", Ext(scan::kCtrlLeft), "x"}), "one two xhree", 0},
      {"Ctrl-Left twice", Keys({"one two three", Ext(scan::kCtrlLeft), Ext(scan::kCtrlLeft), "x"}),
       "one xwo three", 0},
      {"Ctrl-Left over blanks", Keys({"one two  ", Ext(scan::kCtrlLeft), "x"}), "one xwo  ", 0},
      {"Ctrl-B stops at non-letter", Keys({"a.b", Ctrl('B'), "x"}), "a.x", 0},
      {"Ctrl-Right", Keys({"one two", kHome, Ext(scan::kCtrlRight), "x"}), "one xwo", 0},
      {"Ctrl-Right from inside a word", Keys({"ab  cd", kHome, kRight, Ctrl('F'), "x"}), "ab  xd",
       0},
      {"Ctrl-F past last word", Keys({"one two", kHome, Ctrl('F'), Ctrl('F'), "x"}), "one twox", 0},
      {"Home twin Ctrl-K", Keys({"abc", Ctrl('K'), "x"}), "xbc", 0},
      {"End", Keys({"abc", kHome, kEnd, "x"}), "abcx", 0},
      {"End twin Ctrl-N", Keys({"abc", kHome, Ctrl('N'), "x"}), "abcx", 0},
      {"Left twin Ctrl-]", Keys({"abc", KeyPress::Char(29), "x"}), "abx", 0},
      {"Right twin Ctrl-\\", Keys({"abc", kHome, KeyPress::Char(28), "x"}), "axc", 0},
      {"Ctrl-\\ at end", Keys({"ab", KeyPress::Char(28)}), "ab ", 0},
      {"Enter accepts the whole line", Keys({"abc", kHome}), "abc", 0},
      // Insert flag.
      {"Left ends insert", Keys({"abc", kIns, kLeft, "x"}), "abx", 0},
      {"Backspace keeps insert", Keys({"abc", kLeft, kIns, kBackspace, "x"}), "axc", 0},
      {"Del keeps insert", Keys({"abcd", kHome, kIns, kDel, "x"}), "xbcd", 0},
      {"Tab keeps insert", Keys({"ab", kHome, kIns, kTab, "x"}), "        xab", 0},
      {"Ctrl-T keeps insert", Keys({"abc", kHome, kIns, Ctrl('T'), Ctrl('T'), "x"}), "xabc", 0},
      {"Ins twice", Keys({"abc", kHome, kIns, kIns, "x"}), "xbc", 0},
      {"Ctrl-R", Keys({"abc", kHome, Ctrl('R'), "x"}), "xabc", 0},
      {"Ctrl-J ends insert", Keys({"abc", kHome, kIns, Ctrl('J'), "x"}), "xbc", 0},
      {"Home ends insert", Keys({"abc", kIns, kHome, "x"}), "xbc", 0},
      // Typed control characters and high codes.
      {"Ctrl letters typed", Keys({"a", Ctrl('A'), Ctrl('Z'), "b"}),
       "a\x01\x1A"
       "b",
       0},
      {"code 255", Keys({KeyPress::Char(255)}), "\xFF", 0},
      // Keys that do nothing, and keys that beep.
      {"function keys",
       Keys({"ab", Ext(scan::kF1), Ext(scan::kF10), Ext(scan::kF11), Ext(scan::kF12), "c"}), "abc",
       0},
      {"beeping keys",
       Keys({"ab", Ext(scan::kUp), Ext(scan::kDown), Ext(scan::kPgUp), Ext(scan::kPgDn),
             Ext(scan::kCtrlHome), Ext(scan::kCtrlPgUp), Ext(scan::kCtrlPgDn), Ctrl('G'), Ctrl('L'),
             KeyPress::Char(30), KeyPress::Char(31), Ext(84) /* Shift-F1 */, Ext(30) /* Alt-A */,
             Ext(scan::kShiftTab), "c"}),
       "abc", 14},
      // The 255-character limit.
      {"256th character", Keys({a255, "b"}), a255, 1},
      {"insert into full line", Keys({a255, kHome, kIns, "b"}), a255, 1},
      {"overtype in full line", Keys({a255, kHome, "b"}), "b" + a255.substr(1), 0},
      {"Right at end of full line", Keys({a255, kRight}), a255, 1},
      {"Tab past the limit", Keys({std::string(250, 'a'), kTab}), std::string(250, 'a'), 1},
      {"Tab up to the limit", Keys({std::string(247, 'a'), kTab}), std::string(247, 'a') + " ", 0},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new screen and view per case, so that neither the cursor's place nor earlier beeps carry
    // over.
    Console console;
    CountingView view;
    console.SetView(&view);
    std::vector<KeyPress> keys = c.keys;
    keys.push_back(kEnter);
    ScriptKeys source(keys, kIdleAtEnd);
    EXPECT_EQ(EditLine(console, source), c.line);
    EXPECT_EQ(view.beeps, c.beeps);
    // Nothing may be left over: a key that ended the entry early would leave at least the Enter
    // unread.
    EXPECT_EQ(source.left(), 0u);
  }
}

TEST_F(LineEntryTest, LineShowsAfterLabelAndCursorFollowsPosition) {
  console.WriteText("Name: ", Ending::kNone);
  ScriptKeys keys(Keys({"abc", kLeft, kEnter}), kIdleAtEnd);
  std::vector<std::pair<int, int>> cursor;
  // Runs before a key is taken, so cursor[i] is the place after i keys. Five keys give five
  // entries, the last one taken while Enter is awaited.
  keys.before_key = [&] { cursor.emplace_back(console.row(), console.column()); };
  EditLine(console, keys);
  ASSERT_EQ(cursor.size(), 5u);
  EXPECT_EQ(cursor[0], std::make_pair(1, 7));  // entry starts at the cursor
  // Three characters typed from column 7 put the cursor in column 10; Left then brings it back to
  // 9.
  EXPECT_EQ(cursor[3], std::make_pair(1, 10));
  EXPECT_EQ(cursor[4], std::make_pair(1, 9));
  EXPECT_EQ(Trimmed(console, 1), "Name: abc");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 1);
}

// A hundred characters from column 1 of row 5 fill that row and 20 cells of row 6. After Home the
// cursor is in row 5, so Enter goes to row 6 although the line's tail stands there; after End it
// is in row 6 and Enter goes to row 7.
TEST_F(LineEntryTest, EnterEndsTheRowTheCursorIsOn) {
  struct Case {
    KeyPress move;
    int row_after;
  };
  for (const Case& c : {Case{kHome, 6}, Case{kEnd, 7}}) {
    Console screen;
    screen.MoveCursor(5, 1);
    ScriptKeys keys(Keys({std::string(100, 'x'), c.move, kEnter}), kIdleAtEnd);
    EditLine(screen, keys);
    EXPECT_EQ(screen.row(), c.row_after);
    EXPECT_EQ(screen.column(), 1);
    EXPECT_EQ(Trimmed(screen, 5), std::string(80, 'x'));
    EXPECT_EQ(Trimmed(screen, 6), std::string(20, 'x'));
  }
}

// From column 75 a row has six cells left, so ten characters split into six and four. When the
// line gets shorter, the cells it no longer covers must be blanked, on the second row too.
TEST_F(LineEntryTest, ShorterLineBlanksOldCellsOverRows) {
  console.MoveCursor(3, 75);
  ScriptKeys keys(Keys({"abcdefghij", kHome, kDel, kEnter}), kIdleAtEnd);
  EditLine(console, keys);
  // Columns count from 1 but string offsets from 0, so substr(74) starts at column 75.
  EXPECT_EQ(console.RowText(3).substr(74), "bcdefg");
  EXPECT_EQ(console.RowText(4).substr(0, 4), "hij ");

  // The second entry starts in the same place, over what the first one left. Esc empties a line of
  // two rows, so both must be blank apart from the new x.
  console.MoveCursor(3, 75);
  ScriptKeys erase(Keys({"abcdefghij", kEsc, "x", kEnter}), kIdleAtEnd);
  EditLine(console, erase);
  EXPECT_EQ(console.RowText(3).substr(74), "x     ");
  EXPECT_EQ(Trimmed(console, 4), "");
}

// The text "top" in row 2 measures the scrolling: ending in row 1 shows that the screen moved up
// exactly one row. The start of the line moves with it, from row 24 to row 23, and later keys must
// work from that new place.
TEST_F(LineEntryTest, LineScrollsScreenWhenItPassesRow24) {
  console.MoveCursor(2, 1);
  console.WriteText("top", Ending::kNone);
  console.MoveCursor(24, 75);
  ScriptKeys keys(Keys({"abcdefghij", kHome, "x", kEnter}), kIdleAtEnd);
  std::vector<std::pair<int, int>> cursor;
  keys.before_key = [&] { cursor.emplace_back(console.row(), console.column()); };
  EditLine(console, keys);
  EXPECT_EQ(Trimmed(console, 1), "top");
  EXPECT_EQ(console.RowText(23).substr(74), "xbcdef");
  EXPECT_EQ(Trimmed(console, 24), "ghij");
  // Ten characters, Home, x and Enter make 13 keys. The check must stop the test on failure
  // because fixed entries are read next.
  ASSERT_EQ(cursor.size(), 13u);
  EXPECT_EQ(cursor[10], std::make_pair(24, 5));   // at the end of the line
  EXPECT_EQ(cursor[11], std::make_pair(23, 75));  // after Home
  EXPECT_EQ(console.row(), 24);                   // Enter from row 23
  EXPECT_EQ(console.column(), 1);
}

// Here the end of the line crosses the bottom, not the cursor: "abcde" ends in column 79, and
// inserting two characters makes seven cells where six fit. The screen must scroll for the line's
// sake while the cursor stays in its first row, at column 75 + 2 = 77.
TEST_F(LineEntryTest, InsertPushesLineOntoNewRowAtBottom) {
  console.MoveCursor(24, 75);
  ScriptKeys keys(Keys({"abcde", kHome, kIns, "xy", kEnter}), kIdleAtEnd);
  std::vector<std::pair<int, int>> cursor;
  keys.before_key = [&] { cursor.emplace_back(console.row(), console.column()); };
  EditLine(console, keys);
  EXPECT_EQ(console.RowText(23).substr(74), "xyabcd");
  EXPECT_EQ(Trimmed(console, 24), "e");
  EXPECT_EQ(cursor.back(), std::make_pair(23, 77));
  EXPECT_EQ(console.row(), 24);
  EXPECT_EQ(console.column(), 1);
}

TEST_F(LineEntryTest, CursorAfterLineEndingInColumn80OfRow24) {
  console.MoveCursor(24, 75);
  ScriptKeys keys(Keys({"abcdef", kEnter}), kIdleAtEnd);
  std::vector<std::pair<int, int>> cursor;
  keys.before_key = [&] { cursor.emplace_back(console.row(), console.column()); };
  EditLine(console, keys);
  // The position's cell is below the line: the screen scrolls to show it.
  EXPECT_EQ(cursor.back(), std::make_pair(24, 1));
  // The screen has scrolled twice: once to show the cursor after f, taking the line to row 23, and
  // once for Enter pressed in row 24, taking it to row 22.
  EXPECT_EQ(console.RowText(22).substr(74), "abcdef");
  EXPECT_EQ(console.row(), 24);
  EXPECT_EQ(console.column(), 1);
}

TEST_F(LineEntryTest, ControlCharactersShowAsGlyphs) {
  ScriptKeys keys(Keys({"a", Ctrl('A'), Ctrl('Z'), kEnter}), kIdleAtEnd);
  EditLine(console, keys);
  // The codes are stored as they are, one cell each, and are not acted on as controls.
  EXPECT_EQ(console.cell(1, 2).ch, 1);
  EXPECT_EQ(console.cell(1, 3).ch, 26);
  EXPECT_EQ(console.row(), 2);
}

// The shape is sampled before each key, so it shows the effect of the key before it: the half
// block appears after the first Ins, stays while b is typed and goes with the second Ins.
TEST_F(LineEntryTest, CursorShapeAndRedrawWhileWaiting) {
  ScriptKeys keys(Keys({"a", kIns, "b", kIns, kEnter}), kIdleAtEnd);
  std::vector<CursorShape> shapes;
  std::vector<int> refreshes;
  keys.before_key = [&] {
    shapes.push_back(console.cursor_shape());
    refreshes.push_back(view.refreshes);
  };
  EditLine(console, keys);
  using S = CursorShape;
  EXPECT_EQ(shapes, (std::vector<S>{S::kUnderline, S::kUnderline, S::kHalfBlock, S::kHalfBlock,
                                    S::kUnderline}));
  EXPECT_EQ(console.cursor_shape(), S::kHidden);
  // The count must grow between any two waits, so that the user sees a key's effect before the
  // next one is awaited. The check after the loop asks for one more redraw after Enter.
  for (std::size_t i = 1; i < refreshes.size(); ++i) EXPECT_GT(refreshes[i], refreshes[i - 1]);
  EXPECT_GT(view.refreshes, refreshes.back());
}

// The legend puts the numbers 1 to 10 eight columns apart in row 25, so 10 starts at offset 72.
// The second entry uses the same console: the legend outlives an entry, and Ctrl-T there turns it
// off.
TEST_F(LineEntryTest, CtrlTSwitchesLegend) {
  std::string legend(80, ' ');
  for (int key = 1; key <= 10; ++key)
    legend.replace((key - 1) * 8, std::to_string(key).size(), std::to_string(key));
  ScriptKeys on(Keys({Ctrl('T'), kEnter}), kIdleAtEnd);
  EditLine(console, on);
  EXPECT_TRUE(console.legend());
  EXPECT_EQ(console.RowText(25), legend);
  EXPECT_EQ(console.RowText(25).substr(72, 2), "10");

  ScriptKeys off(Keys({Ctrl('T'), kEnter}), kIdleAtEnd);
  EditLine(console, off);
  EXPECT_FALSE(console.legend());
  EXPECT_EQ(console.RowText(25), std::string(80, ' '));
}

// Home and insert are set first to show that neither matters: "*Break*" goes behind the line, not
// over or into it. The keys typed after the break are discarded once, so "more" and Enter cannot
// reach a later reader.
TEST_F(LineEntryTest, BreakWritesBreakAtEndOfLineAndEnds) {
  for (KeyPress brk : {KeyPress::Char(3), KeyPress::Break()}) {
    Console screen;
    screen.WriteText("Name: ", Ending::kNone);
    ScriptKeys keys(Keys({"abc", kHome, kIns, brk, "more", kEnter}), kIdleAtEnd);
    EXPECT_THROW(EnterText(screen, keys, 40), BreakRequested);
    EXPECT_EQ(Trimmed(screen, 1), "Name: abc*Break*");
    EXPECT_EQ(keys.discards(), 1);
    EXPECT_EQ(keys.left(), 0u);
    EXPECT_EQ(screen.cursor_shape(), CursorShape::kHidden);
  }
}

// With no Enter before the keys run out, the typed "abc" is not returned as an answer; the entry
// ends by exception.
TEST_F(LineEntryTest, EndOfInputEndsEntry) {
  ScriptKeys keys(Keys({"abc"}), kIdleAtEnd);
  EXPECT_THROW(EnterText(console, keys, 40), Terminated);
}

TEST_F(LineEntryTest, RejectedTextIsAskedAgain) {
  console.WriteText("Name: ", Ending::kNone);
  ScriptKeys keys(Keys({"a,b", kEnter, "ok", kEnter}), kIdleAtEnd);
  // The field is padded with blanks to the width asked for, 40 here. The second try starts at
  // column 1 without the label, and nothing of the rejected text enters the result.
  EXPECT_EQ(EnterText(console, keys, 40), "ok" + std::string(38, ' '));
  EXPECT_EQ(Trimmed(console, 1), "Name: a,b");
  EXPECT_EQ(Trimmed(console, 2), "");
  EXPECT_EQ(Trimmed(console, 3), "Redo from start");
  EXPECT_EQ(Trimmed(console, 4), "ok");
  EXPECT_EQ(console.row(), 5);
  EXPECT_EQ(console.column(), 1);
}

// 1E39 is beyond the largest float, about 3.4E38. An overflow puts its own message before the
// usual one, so the second try is a row lower than after other rejected input.
TEST_F(LineEntryTest, OverflowThenRedoOnConsecutiveRows) {
  ScriptKeys keys(Keys({"1E39", kEnter, "5", kEnter}), kIdleAtEnd);
  EXPECT_EQ(EnterReal(console, keys), 5.0f);
  EXPECT_EQ(Trimmed(console, 1), "1E39");
  EXPECT_EQ(Trimmed(console, 2), "");
  EXPECT_EQ(Trimmed(console, 3), "Overflow");
  EXPECT_EQ(Trimmed(console, 4), "Redo from start");
  EXPECT_EQ(Trimmed(console, 5), "5");
  EXPECT_EQ(console.row(), 6);
}

struct TextCase {
  std::string typed;
  std::optional<std::string> text;  // nothing: rejected
};

// Without quotes, outer blanks are dropped, a comma rejects the line and a quote inside the text
// is ordinary. Opening quotes keep blanks and commas; the closing quote may be missing, but only
// spacing may follow it. Text longer than the field is cut to its width.
TEST(LineEntryText, TypedLinesGiveFields) {
  const std::vector<TextCase> cases = {
      {"   abc   ", "abc"},
      {"a,b", std::nullopt},
      {"\"a,b\"", "a,b"},
      {"", ""},
      {"    ", ""},
      {"\"  x  \"", "  x  "},
      {"\"abc", "abc"},
      {"\"ab\"   ", "ab"},
      {"\"ab\"x", std::nullopt},
      {"\"ab\",", std::nullopt},
      {"abc,", std::nullopt},
      {"a\"b", "a\"b"},
      {std::string(45, 'q'), std::string(40, 'q')},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.typed);
    Console console;
    // The answer "ok" waits behind the typed line. An accepted line leaves its three keys unread;
    // a rejected one uses them up, so the result tells the two apart.
    ScriptKeys keys(Keys({c.typed, kEnter, "ok", kEnter}), kIdleAtEnd);
    std::string field = EnterText(console, keys, 40);
    ASSERT_EQ(field.size(), 40u);
    if (c.text) {
      // The expected text must not be longer than 40 characters, or the unsigned count of blanks
      // would wrap round.
      EXPECT_EQ(field, *c.text + std::string(40 - c.text->size(), ' '));
      EXPECT_EQ(keys.left(), 3u);
    } else {
      EXPECT_EQ(field, "ok" + std::string(38, ' '));
      EXPECT_EQ(Trimmed(console, 3), "Redo from start");
    }
  }
}

TEST(LineEntryText, WidthEightyAndOtherSpacing) {
  Console console;
  ScriptKeys keys(Keys({"abc", kEnter}), kIdleAtEnd);
  EXPECT_EQ(EnterText(console, keys, 80), "abc" + std::string(77, ' '));
  // Tabs and line feeds cannot be typed, but lines are read with them in mind.
  EXPECT_EQ(TextOfLine("\t\n abc"), "abc");
  // Tabs and line feeds are skipped before the text and after a closing quote, but at the end of
  // unquoted text only blanks are dropped, so this tab stays.
  EXPECT_EQ(TextOfLine("abc\t"), "abc\t");
  EXPECT_EQ(TextOfLine("\"ab\"\t\n "), "ab");
  EXPECT_EQ(TextOfLine("\tx, y"), std::nullopt);
}

// The value counts for kValue alone; the other outcomes are checked against the 42 typed at the
// second try.
struct RealCase {
  std::string typed;
  enum { kValue, kRejected, kOverflow } outcome;
  float value;
};

// Blanks within a number are ignored, so "1 2" is 12 and "- 5" is -5. D works as an exponent
// letter like E, and an empty or blank line is 0, not an error.
TEST(LineEntryReal, TypedLinesGiveReals) {
  const std::vector<RealCase> cases = {
      {"1 2", RealCase::kValue, 12.0f},      {"-2.5", RealCase::kValue, -2.5f},
      {"1E3", RealCase::kValue, 1000.0f},    {"", RealCase::kValue, 0.0f},
      {"   ", RealCase::kValue, 0.0f},       {"- 5", RealCase::kValue, -5.0f},
      {"1d2", RealCase::kValue, 100.0f},     {".5", RealCase::kValue, 0.5f},
      {"+3", RealCase::kValue, 3.0f},        {"  7  ", RealCase::kValue, 7.0f},
      {"3.4E38", RealCase::kValue, 3.4e38f}, {"12abc", RealCase::kRejected, 0},
      {"1,2", RealCase::kRejected, 0},       {"abc", RealCase::kRejected, 0},
      {"1.2.3", RealCase::kRejected, 0},     {"1E39", RealCase::kOverflow, 0},
      {"-1E39", RealCase::kOverflow, 0},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.typed);
    Console console;
    ScriptKeys keys(Keys({c.typed, kEnter, "42", kEnter}), kIdleAtEnd);
    float value = EnterReal(console, keys);
    switch (c.outcome) {
      case RealCase::kValue:
        EXPECT_EQ(value, c.value);
        // The keys 4, 2 and Enter are still unread, so the number was taken at the first try.
        EXPECT_EQ(keys.left(), 3u);
        break;
      case RealCase::kRejected:
        EXPECT_EQ(value, 42.0f);
        EXPECT_EQ(Trimmed(console, 3), "Redo from start");
        break;
      case RealCase::kOverflow:
        EXPECT_EQ(value, 42.0f);
        EXPECT_EQ(Trimmed(console, 3), "Overflow");
        EXPECT_EQ(Trimmed(console, 4), "Redo from start");
        break;
    }
  }
  EXPECT_EQ(RealOfLine("\t7\n"), 7.0f);
  // Spacing after the number does not hide what follows it: the x still rejects the line.
  EXPECT_EQ(RealOfLine("7\t x"), std::nullopt);
}

// For an extended key the two readers differ: ReadKey gives a NUL alone, PollKey the NUL and the
// scan code, such as "\0H" for Up, whose code is 72.
struct KeyReadCase {
  const char* name;
  std::vector<KeyPress> keys;
  std::string read;  // ReadKey on the first key
  std::string poll;  // PollKey on the whole list
};

TEST(KeyReading, ReadKeyAndPollKey) {
  using namespace std::string_literals;
  // Strings holding a NUL need the s suffix; as plain literals they would end at the NUL and come
  // out empty. Ctrl-C is an ordinary character to both readers, unlike in line entry. Ctrl-Break
  // reads as a NUL, while PollKey passes over it to the next key, or gives an empty string if none
  // follows.
  const std::vector<KeyReadCase> cases = {
      {"Up", {Ext(scan::kUp)}, "\0"s, "\0H"s},
      {"F11", {Ext(scan::kF11)}, "\0"s, "\0\x85"s},
      {"character", {KeyPress::Char('a')}, "a", "a"},
      {"Esc", {kEsc}, "\x1B", "\x1B"},
      {"Ctrl-C", {KeyPress::Char(3)}, "\x03", "\x03"},
      {"Ctrl-Break alone", {KeyPress::Break()}, "\0"s, ""},
      {"Ctrl-Break then a key", {KeyPress::Break(), KeyPress::Char('x')}, "\0"s, "x"},
  };
  for (const KeyReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptKeys for_read(c.keys, kIdleAtEnd);
    EXPECT_EQ(ReadKey(for_read), c.read);
    // Reading uses up keys, so the second reader gets a script of its own.
    ScriptKeys for_poll(c.keys, kIdleAtEnd);
    EXPECT_EQ(PollKey(for_poll), c.poll);
  }
  ScriptKeys none({}, kIdleAtEnd);
  EXPECT_EQ(PollKey(none), "");
}

}  // namespace
}  // namespace cord
