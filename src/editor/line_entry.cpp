// SPDX-License-Identifier: MIT
#include "editor/line_entry.h"

#include <algorithm>

#include "base/failure.h"
#include "base/number_reader.h"
#include "base/program_end.h"

namespace cord {

namespace {

// What a key does in a line entry.
enum class Action {
  kType,          // the key's character goes into the line
  kLeft,          // one position left
  kRight,         // one position right, a blank at the end of the line
  kWordLeft,      // start of the word before the position
  kWordRight,     // start of the next word
  kHome,          // position 0
  kEnd,           // end of the line
  kBackspace,     // delete before the position
  kDelete,        // delete at the position
  kDeleteToEnd,   // delete from the position to the end
  kErase,         // empty the line
  kTab,           // blanks to the next multiple of 8
  kToggleInsert,  // insert on or off
  kToggleLegend,  // function-key legend on or off
  kCtrlJ,         // nothing, but insert goes off
  kIgnore,        // nothing at all
  kEnter,         // accept the line
  kBreak,         // end the program
  kBeep,          // a beep, nothing else
};

Action ActionOfExtended(uint8_t scan_code) {
  switch (scan_code) {
    case scan::kLeft: return Action::kLeft;
    case scan::kRight: return Action::kRight;
    case scan::kCtrlLeft: return Action::kWordLeft;
    case scan::kCtrlRight: return Action::kWordRight;
    case scan::kHome: return Action::kHome;
    case scan::kEnd: return Action::kEnd;
    case scan::kDel: return Action::kDelete;
    case scan::kCtrlEnd: return Action::kDeleteToEnd;
    case scan::kIns: return Action::kToggleInsert;
    case scan::kF11:
    case scan::kF12: return Action::kIgnore;
    default:
      // F1 to F10 do nothing; every other extended key (cursor keys up and
      // down, pages, shifted function keys, Alt keys) beeps.
      if (scan_code >= scan::kF1 && scan_code <= scan::kF10) return Action::kIgnore;
      return Action::kBeep;
  }
}

// Control codes 1 to 31 either type a character (Ctrl with A, D, O, P, Q, S,
// V, W, X, Y, Z) or edit; the ones with no editing meaning (Ctrl-G, Ctrl-L,
// Ctrl-^, Ctrl-_) beep, and so does a bare code 0, which no PC key yields as a character.
Action ActionOfCharacter(uint8_t code) {
  if (code >= 32) return Action::kType;
  switch (code) {
    case 1:
    case 4:
    case 15:
    case 16:
    case 17:
    case 19:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26: return Action::kType;
    case 2: return Action::kWordLeft;
    case 3: return Action::kBreak;
    case 5: return Action::kDeleteToEnd;
    case 6: return Action::kWordRight;
    case 8: return Action::kBackspace;
    case 9: return Action::kTab;
    case 10: return Action::kCtrlJ;
    case 11: return Action::kHome;
    case 13: return Action::kEnter;
    case 14: return Action::kEnd;
    case 18: return Action::kToggleInsert;
    case 20: return Action::kToggleLegend;
    case 21: return Action::kErase;
    case 27: return Action::kErase;
    case 28: return Action::kRight;
    case 29: return Action::kLeft;
    default: return Action::kBeep;  // 0, 7, 12, 30, 31
  }
}

Action ActionOf(const KeyPress& key) {
  switch (key.kind) {
    case KeyPress::Kind::kBreak: return Action::kBreak;
    case KeyPress::Kind::kExtended: return ActionOfExtended(key.code);
    case KeyPress::Kind::kCharacter: break;
  }
  return ActionOfCharacter(key.code);
}

// Keys that switch insert off before they act.
bool EndsInsert(Action action) {
  switch (action) {
    case Action::kLeft:
    case Action::kRight:
    case Action::kWordLeft:
    case Action::kWordRight:
    case Action::kHome:
    case Action::kEnd:
    case Action::kDeleteToEnd:
    case Action::kErase:
    case Action::kCtrlJ:
    case Action::kEnter:
    case Action::kBreak: return true;
    default: return false;
  }
}

// Word characters for the word moves: letters A to Z, a to z and digits.
bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Blanks, tabs and line feeds: what may stand around a typed value.
bool IsSpacing(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// One line entry: the buffer, its position and insert flag, and where the
// line stands on the screen.
class LineEditor {
 public:
  LineEditor(Console& console, KeySource& keys) : console_(console), keys_(keys) {
    // Column 81 (row full) counts as column 1 of the next row.
    origin_ = (console.row() - 1) * Console::kColumns + (console.column() - 1);
  }

  std::string Run() {
    MoveTo(position_);
    for (;;) {
      ShowCursorShape();
      console_.Refresh();
      KeyPress key = keys_.Next();
      Action action = ActionOf(key);
      if (EndsInsert(action)) insert_ = false;
      if (action == Action::kEnter) {
        console_.SetCursorShape(CursorShape::kHidden);
        // The cursor stands on the position's cell, so this ends the row it is on.
        console_.LineEnd();
        console_.Refresh();
        return line_;
      }
      if (action == Action::kBreak) Break();
      Act(action, key.code);
      MoveTo(position_);
    }
  }

 private:
  // Screen row and column of the cell that shows buffer index `index`.
  int RowOf(std::size_t index) const {
    return (origin_ + static_cast<int>(index)) / Console::kColumns + 1;
  }
  int ColumnOf(std::size_t index) const {
    return (origin_ + static_cast<int>(index)) % Console::kColumns + 1;
  }

  // Puts the cursor on the cell of buffer index `index`, scrolling the
  // screen up first while that cell would lie below the scrolling rows.
  void MoveTo(std::size_t index) {
    while (RowOf(index) > Console::kScrollRows) {
      console_.MoveCursor(Console::kScrollRows, 1);
      console_.LineEnd();
      origin_ -= Console::kColumns;
    }
    console_.MoveCursor(RowOf(index), ColumnOf(index));
  }

  // Shows the line from index `from` on, blanking what is left of an old
  // line of `old_length` characters. Control characters show as glyphs.
  void Show(std::size_t from, std::size_t old_length) {
    std::size_t end = std::max(line_.size(), old_length);
    for (std::size_t i = from; i < end; ++i) {
      if (i == from) {
        MoveTo(i);
      } else if (RowOf(i) > Console::kScrollRows) {
        // The cursor stands row-full on the last scrolling row: this glyph
        // scrolls the screen up and goes to column 1.
        origin_ -= Console::kColumns;
      }
      console_.WriteGlyph(static_cast<uint8_t>(i < line_.size() ? line_[i] : ' '));
    }
  }

  // Makes `line` the buffer, `first_changed` being the first index that may
  // differ from the old one, and shows the change.
  void Change(std::string line, std::size_t first_changed) {
    std::size_t old_length = line_.size();
    line_ = std::move(line);
    Show(first_changed, old_length);
  }

  // Types `chars` at the position, over the old characters or pushing them
  // right. A key that would make the line too long is refused with a beep.
  void Type(std::string_view chars) {
    std::size_t length =
        insert_ ? line_.size() + chars.size() : std::max(line_.size(), position_ + chars.size());
    if (length > kMaxLineLength) {
      console_.Beep();
      return;
    }
    std::string line = line_;
    if (insert_) {
      line.insert(position_, chars);
    } else {
      line.replace(position_, std::min(chars.size(), line.size() - position_), chars);
    }
    std::size_t first = position_;
    position_ += chars.size();
    Change(std::move(line), first);
  }

  // Removes `count` characters at index `at`.
  void Erase(std::size_t at, std::size_t count) {
    std::string line = line_;
    line.erase(at, count);
    Change(std::move(line), at);
  }

  void Act(Action action, uint8_t code) {
    switch (action) {
      case Action::kType: Type(std::string(1, static_cast<char>(code))); break;
      case Action::kLeft:
        if (position_ > 0) --position_;
        break;
      case Action::kRight:
        if (position_ < line_.size()) {
          ++position_;
        } else {
          Type(" ");
        }
        break;
      case Action::kWordLeft:
        while (position_ > 0 && !IsWordChar(line_[position_ - 1])) --position_;
        while (position_ > 0 && IsWordChar(line_[position_ - 1])) --position_;
        break;
      case Action::kWordRight:
        // With no word after the position, the move ends at the end of the line.
        while (position_ < line_.size() && IsWordChar(line_[position_])) ++position_;
        while (position_ < line_.size() && !IsWordChar(line_[position_])) ++position_;
        break;
      case Action::kHome: position_ = 0; break;
      case Action::kEnd: position_ = line_.size(); break;
      case Action::kBackspace:
        if (position_ > 0) {
          --position_;
          Erase(position_, 1);
        } else if (!line_.empty()) {
          Erase(0, 1);
        }
        break;
      case Action::kDelete:
        if (position_ < line_.size()) Erase(position_, 1);
        break;
      case Action::kDeleteToEnd:
        if (position_ < line_.size()) Erase(position_, line_.size() - position_);
        break;
      case Action::kErase:
        position_ = 0;
        if (!line_.empty()) Erase(0, line_.size());
        break;
      case Action::kTab: Type(std::string(8 - position_ % 8, ' ')); break;
      case Action::kToggleInsert: insert_ = !insert_; break;
      case Action::kToggleLegend: console_.SetLegend(!console_.legend()); break;
      case Action::kBeep: console_.Beep(); break;
      case Action::kCtrlJ:
      case Action::kIgnore:
      case Action::kEnter:
      case Action::kBreak: break;
    }
  }

  // Ctrl-C or Ctrl-Break: "*Break*" at the end of the line, type-ahead
  // thrown away, and the program ends.
  [[noreturn]] void Break() {
    position_ = line_.size();
    MoveTo(position_);
    keys_.Discard();
    console_.SetCursorShape(CursorShape::kHidden);
    console_.WriteText("*Break*", Ending::kNone);
    console_.Refresh();
    throw BreakRequested{};
  }

  // Underline in overtype, lower half block in insert.
  void ShowCursorShape() {
    CursorShape shape = insert_ ? CursorShape::kHalfBlock : CursorShape::kUnderline;
    if (console_.cursor_shape() != shape) console_.SetCursorShape(shape);
  }

  Console& console_;
  KeySource& keys_;
  std::string line_;
  std::size_t position_ = 0;
  bool insert_ = false;
  // Cell of buffer index 0, counted from row 1, column 1 as 0, row by row;
  // scrolling moves it up one row.
  int origin_ = 0;
};

// After a rejected line: an empty row, "Redo from start", and the next row.
void RedoFromStart(Console& console) {
  console.LineEnd();
  console.WriteText("Redo from start", Ending::kLineEnd);
}

}  // namespace

std::string EditLine(Console& console, KeySource& keys) { return LineEditor(console, keys).Run(); }

std::optional<std::string> TextOfLine(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && IsSpacing(line[i])) ++i;
  if (i < line.size() && line[i] == '"') {
    std::size_t close = line.find('"', i + 1);
    if (close == std::string_view::npos) return std::string(line.substr(i + 1));
    for (std::size_t j = close + 1; j < line.size(); ++j) {
      if (!IsSpacing(line[j])) return std::nullopt;
    }
    return std::string(line.substr(i + 1, close - i - 1));
  }
  std::size_t comma = line.find(',', i);
  if (comma != std::string_view::npos) return std::nullopt;
  std::string_view text = line.substr(i);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

std::optional<float> RealOfLine(std::string_view line) {
  std::size_t end = 0;
  std::string scanned = ScanNumber(line, &end);
  for (std::size_t j = end; j < line.size(); ++j) {
    if (!IsSpacing(line[j])) return std::nullopt;
  }
  return NumberValue(scanned);
}

std::string EnterText(Console& console, KeySource& keys, int width) {
  for (;;) {
    std::optional<std::string> text = TextOfLine(EditLine(console, keys));
    if (text) {
      text->resize(static_cast<std::size_t>(width), ' ');
      return *text;
    }
    RedoFromStart(console);
  }
}

float EnterReal(Console& console, KeySource& keys) {
  for (;;) {
    std::string line = EditLine(console, keys);
    try {
      std::optional<float> value = RealOfLine(line);
      if (value) return *value;
    } catch (const Failure& failure) {
      if (failure.number() != kOverflow) throw;
      console.LineEnd();
      console.WriteText("Overflow", Ending::kNone);
    }
    RedoFromStart(console);
  }
}

}  // namespace cord
