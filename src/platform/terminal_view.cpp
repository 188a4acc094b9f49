// SPDX-License-Identifier: MIT
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "platform/terminal_view.h"

#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <stdexcept>
#include <string>

#include "base/cp437.h"
#include "base/program_end.h"
#include "platform/size_notice.h"

namespace cord {
namespace {

// The one terminal view there can be, its curses screen, and what it replaced.
TerminalView* g_live = nullptr;
SCREEN* g_screen = nullptr;
std::terminate_handler g_previous_terminate = nullptr;
struct sigaction g_old_term;
struct sigaction g_old_hup;

// Set by SIGTERM or SIGHUP.
volatile sig_atomic_t g_terminate = 0;

void OnTerminationSignal(int) { g_terminate = 1; }

// How long Next waits in one read before it looks at the signal flag again.
constexpr int kNextSliceMs = 100;
// How long Poll waits for a key.
constexpr int kPollMs = 10;

// Curses colour numbers of the PC colours 0-7.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

bool Valid(const char* cap) { return cap != nullptr && cap != reinterpret_cast<const char*>(-1); }

const char* StringCap(const char* name) {
  const char* cap = tigetstr(name);
  return Valid(cap) ? cap : nullptr;
}

// The PC key for function key F`n` (13-63) as xterm numbers the modified ones:
// 12 each for Shift, Ctrl, Ctrl-Shift, Alt and Alt-Shift.
std::optional<KeyPress> NumberedFunctionKey(int n) {
  static constexpr int kModifiers[] = {1, 2, 5, 6, 3, 4};
  int group = (n - 1) / 12;
  if (group >= 6) return std::nullopt;
  return FunctionKey((n - 1) % 12 + 1, kModifiers[group]);
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    done += static_cast<size_t>(n);
  }
}

bool BlankCell(const Cell& cell) { return cell.ch == ' ' || cell.ch == 0; }

// The rows of `snapshot` down to the last non-blank one, as lines of
// `glyphs`' character set.
std::string ScreenText(const TerminalView::Snapshot& snapshot, GlyphSet& glyphs) {
  int last = 0;
  for (int r = 0; r < Console::kRows; ++r) {
    for (const Cell& cell : snapshot.cells[r]) {
      if (!BlankCell(cell)) last = r + 1;
    }
  }
  std::string text;
  for (int r = 0; r < last; ++r) {
    int end = Console::kColumns;
    while (end > 0 && BlankCell(snapshot.cells[r][end - 1])) --end;
    for (int c = 0; c < end; ++c) text += glyphs.Bytes(snapshot.cells[r][c].ch);
    text += '\n';
  }
  return text;
}

TerminalView::Snapshot TakeSnapshot(const Console& console) {
  TerminalView::Snapshot s;
  for (int r = 0; r < Console::kRows; ++r) {
    for (int c = 0; c < Console::kColumns; ++c) s.cells[r][c] = console.cell(r + 1, c + 1);
  }
  s.row = console.row();
  s.column = console.column();
  s.shape = console.cursor_shape();
  return s;
}

// The glyph (from `glyphs`, one character per screen code) and curses
// rendition of a cell.
cchar_t Rendition(const Cell& cell, const wchar_t* glyphs, int colour_mode, int pair_offset) {
  int fg = cell.attr & 0x0F;
  int bg = (cell.attr >> 4) & 0x07;
  wchar_t text[2] = {glyphs[cell.ch], 0};
  attr_t attrs = (cell.attr & 0x80) != 0 ? A_BLINK : A_NORMAL;
  int pair = 0;
  if (colour_mode == 0) {
    if (fg >= 8) attrs |= A_BOLD;
    if (bg != 0) attrs |= A_REVERSE;
  } else {
    if (colour_mode == 8 && fg >= 8) attrs |= A_BOLD;
    pair = (colour_mode == 16 ? fg : fg & 7) + colour_mode * bg + pair_offset;
    if (pair == 0) {
      // Pair 0 means the terminal's own colours and cannot be set. Black on
      // black looks like a blank in grey on black; dark grey (bold black) is
      // approximated by dim grey.
      pair = 7;
      if (fg == 0)
        text[0] = L' ';
      else
        attrs = (attrs & ~A_BOLD) | A_DIM;
    }
  }
  cchar_t cc;
  setcchar(&cc, text, attrs, static_cast<short>(pair), nullptr);
  return cc;
}

// How curses colour pairs are numbered: pair = foreground + mode * background
// + offset, where the offset is 1 when the terminal has a pair to spare.
int PairOffset(int colour_mode) {
  return colour_mode != 0 && COLOR_PAIRS > colour_mode * 8 ? 1 : 0;
}

}  // namespace

TerminalView::TerminalView() {
  if (g_live != nullptr) throw std::logic_error("the terminal is already in use");
  // Only the character type: numbers must keep printing with a decimal point.
  setlocale(LC_CTYPE, "");
  glyph_bytes_ = GlyphSet(nl_langinfo(CODESET));
  const bool utf8 = IsUtf8Charset(glyph_bytes_.charset());
  for (int code = 0; code < 256; ++code) {
    const auto screen_code = static_cast<uint8_t>(code);
    wchar_t glyph = static_cast<wchar_t>(Cp437ToAscii(screen_code));
    if (utf8) {
      glyph = code == 0 ? L' ' : static_cast<wchar_t>(Cp437ToCodepoint(screen_code));
    } else {
      // The glyph's bytes in the locale's set, as the one character curses writes back.
      std::string_view bytes = glyph_bytes_.Bytes(screen_code);
      std::mbstate_t state{};
      wchar_t wide = 0;
      if (std::mbrtowc(&wide, bytes.data(), bytes.size(), &state) == bytes.size()) glyph = wide;
    }
    glyphs_[code] = glyph;
  }

  g_screen = newterm(nullptr, stdout, stdin);
  if (g_screen == nullptr) throw std::runtime_error("unknown terminal type");
  set_term(g_screen);
  if (!Valid(tigetstr("cup"))) {
    // Without cursor addressing curses draws nothing until the end.
    endwin();
    delscreen(g_screen);
    g_screen = nullptr;
    throw std::runtime_error("the terminal cannot address the cursor");
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  // ESCDELAY as curses would read it, but with our own wait when unset.
  escape_wait_ms_ = EscapeWaitFrom(std::getenv("ESCDELAY"));
  set_escdelay(escape_wait_ms_);

  StartColours();
  cursor_shape_cap_ = StringCap("Ss");
  cursor_reset_cap_ = StringCap("Se");
  curs_set(0);
  leaveok(stdscr, TRUE);
  shown_shape_ = CursorShape::kHidden;
  LearnKeys();

  g_terminate = 0;
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, &g_old_term);
  sigaction(SIGHUP, &action, &g_old_hup);

  g_live = this;
  static bool hooks_installed = false;
  if (!hooks_installed) {
    hooks_installed = true;
    std::atexit(&TerminalView::CloseLive);
    g_previous_terminate = std::set_terminate([] {
      TerminalView::CloseLive();
      if (g_previous_terminate != nullptr) g_previous_terminate();
      std::abort();
    });
  }
  Draw(true);
}

void TerminalView::StartColours() {
  if (!has_colors() || start_color() != OK) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 128)
    colour_mode_ = 16;
  else if (COLORS >= 8 && COLOR_PAIRS >= 64)
    colour_mode_ = 8;
  int offset = PairOffset(colour_mode_);
  for (int bg = 0; bg < 8 && colour_mode_ != 0; ++bg) {
    for (int fg = 0; fg < colour_mode_; ++fg) {
      int pair = fg + colour_mode_ * bg + offset;
      if (pair == 0) continue;
      short fore = static_cast<short>(kCursesColour[fg & 7] + (fg >= 8 ? 8 : 0));
      init_pair(static_cast<short>(pair), fore, kCursesColour[bg]);
    }
  }
}

TerminalView::~TerminalView() { CloseWith(model_); }

void TerminalView::CloseLive() {
  if (g_live != nullptr) g_live->CloseWith(g_live->model_);
}

void TerminalView::Close(const Console& console) {
  if (closed_) return;
  model_ = TakeSnapshot(console);
  CloseWith(model_);
}

void TerminalView::CloseWith(const Snapshot& snapshot) {
  if (closed_) return;
  closed_ = true;
  if (shape_changed_ && cursor_reset_cap_ != nullptr) putp(cursor_reset_cap_);
  curs_set(1);
  endwin();
  delscreen(g_screen);
  g_screen = nullptr;
  sigaction(SIGTERM, &g_old_term, nullptr);
  sigaction(SIGHUP, &g_old_hup, nullptr);
  g_live = nullptr;
  std::fflush(stdout);
  WriteAll(STDOUT_FILENO, ScreenText(snapshot, glyph_bytes_));
}

void TerminalView::Beeped() {
  if (closed_) return;
  DrawHeld();  // the bell comes after what was written before it
  beep();
}

void TerminalView::Cleared() { held_ = true; }

void TerminalView::Refresh(const Console& console) {
  if (closed_) return;
  model_ = TakeSnapshot(console);
  if (!held_) Draw(false);
}

void TerminalView::DrawHeld() {
  if (held_ && !closed_) Draw(false);
}

bool TerminalView::Small() const { return LINES < Console::kRows || COLS < Console::kColumns; }

int TerminalView::ShownRows() const {
  if (!Small()) return Console::kRows;
  return std::max(LINES - 1, 0);
}

int TerminalView::TopRow() const {
  const int shown = ShownRows();
  if (shown >= Console::kRows || shown == 0) return 0;
  // The rows from the top as long as the cursor's row is among them, else
  // the rows that end with it.
  const int cursor_row = std::clamp(model_.row, 1, Console::kRows);
  return std::clamp(cursor_row - shown, 0, Console::kRows - shown);
}

void TerminalView::DrawSizeNotice() {
  std::string notice = SizeNotice(Console::kColumns, Console::kRows, COLS, LINES, COLS);
  notice.resize(static_cast<std::size_t>(std::max(COLS, 0)), ' ');
  wattr_set(stdscr, A_REVERSE, 0, nullptr);
  mvwaddnstr(stdscr, LINES - 1, 0, notice.c_str(), COLS);
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
}

void TerminalView::Draw(bool all) {
  held_ = false;
  if (!drawn_valid_) all = true;
  const bool small = Small();
  const int rows = ShownRows();
  const int top = TopRow();
  if (small != drawn_small_ || top != drawn_top_) all = true;
  if (all && small) werase(stdscr);
  int columns = std::min(Console::kColumns, COLS);
  int offset = PairOffset(colour_mode_);
  cchar_t line[Console::kColumns];
  for (int r = top; r < top + rows; ++r) {
    // Only the span from the first to the last changed cell of a row is redone.
    int first = 0;
    int last = columns - 1;
    if (!all) {
      while (first < columns && model_.cells[r][first] == drawn_.cells[r][first]) ++first;
      while (last >= first && model_.cells[r][last] == drawn_.cells[r][last]) --last;
    }
    if (first > last) continue;
    for (int c = first; c <= last; ++c) {
      line[c] = Rendition(model_.cells[r][c], glyphs_, colour_mode_, offset);
    }
    mvwadd_wchnstr(stdscr, r - top, first, line + first, last - first + 1);
  }
  if (all && small) DrawSizeNotice();
  drawn_small_ = small;
  drawn_top_ = top;
  std::copy(&model_.cells[0][0], &model_.cells[0][0] + Console::kRows * Console::kColumns,
            &drawn_.cells[0][0]);
  drawn_valid_ = true;
  PlaceCursor();
  wrefresh(stdscr);
}

void TerminalView::PlaceCursor() {
  if (shown_shape_ != model_.shape) {
    shown_shape_ = model_.shape;
    if (model_.shape == CursorShape::kHidden) {
      curs_set(0);
    } else if (cursor_shape_cap_ != nullptr) {
      curs_set(1);
      // Steady underline, or steady block for the insert-mode half block.
      putp(tiparm(cursor_shape_cap_, model_.shape == CursorShape::kUnderline ? 4 : 2));
      std::fflush(stdout);  // putp may write through stdio rather than the curses buffer
      shape_changed_ = true;
    } else {
      curs_set(model_.shape == CursorShape::kUnderline ? 1 : 2);
    }
  }
  bool hidden = model_.shape == CursorShape::kHidden;
  leaveok(stdscr, hidden ? TRUE : FALSE);
  if (!hidden) {
    int row = std::min(model_.row - drawn_top_, std::max(ShownRows(), 1)) - 1;
    int column = std::min({model_.column, Console::kColumns, COLS}) - 1;
    wmove(stdscr, std::max(row, 0), std::max(column, 0));
  }
}

void TerminalView::LearnKeys() {
  char name[16];
  for (int n = 13; n <= 63; ++n) {
    std::snprintf(name, sizeof name, "kf%d", n);
    const char* cap = StringCap(name);
    if (cap == nullptr) continue;
    std::optional<KeyPress> key = DecodeKeySequence(cap);
    learned_[KEY_F(n)] = key ? key : NumberedFunctionKey(n);
  }
  // Modified cursor and editing keys have extended names: kLFT5 is Ctrl-Left.
  static constexpr const char* kBases[] = {"kUP",  "kDN",  "kLFT", "kRIT", "kHOM",
                                           "kEND", "kPRV", "kNXT", "kIC",  "kDC"};
  for (const char* base : kBases) {
    for (int m = 2; m <= 8; ++m) {
      std::snprintf(name, sizeof name, "%s%d", base, m);
      const char* cap = StringCap(name);
      if (cap == nullptr) continue;
      int code = key_defined(cap);
      if (code > 0) learned_[code] = DecodeKeySequence(cap);
    }
  }
}

std::optional<KeyPress> TerminalView::MapKeyCode(int code) const {
  using K = KeyPress;
  switch (code) {
    case KEY_UP:
    case KEY_SR: return K::Extended(scan::kUp);
    case KEY_DOWN:
    case KEY_SF: return K::Extended(scan::kDown);
    case KEY_LEFT:
    case KEY_SLEFT: return K::Extended(scan::kLeft);
    case KEY_RIGHT:
    case KEY_SRIGHT: return K::Extended(scan::kRight);
    case KEY_HOME:
    case KEY_SHOME:
    case KEY_A1:
    case KEY_FIND: return K::Extended(scan::kHome);
    case KEY_END:
    case KEY_SEND:
    case KEY_C1:
    case KEY_SELECT: return K::Extended(scan::kEnd);
    case KEY_PPAGE:
    case KEY_SPREVIOUS:
    case KEY_A3: return K::Extended(scan::kPgUp);
    case KEY_NPAGE:
    case KEY_SNEXT:
    case KEY_C3: return K::Extended(scan::kPgDn);
    case KEY_IC:
    case KEY_SIC: return K::Extended(scan::kIns);
    case KEY_DC:
    case KEY_SDC: return K::Extended(scan::kDel);
    case KEY_BTAB: return K::Extended(scan::kShiftTab);
    case KEY_BACKSPACE: return K::Char(8);
    case KEY_ENTER: return K::Char(13);
    case KEY_BREAK: return K::Break();
    default: break;
  }
  if (auto it = learned_.find(code); it != learned_.end()) return it->second;
  if (code >= KEY_F(1) && code <= KEY_F(12)) return FunctionKey(code - KEY_F(0), 1);
  if (code > KEY_F(12) && code <= KEY_F(63)) return NumberedFunctionKey(code - KEY_F(0));
  return std::nullopt;
}

void TerminalView::TakeDecoded() {
  while (std::optional<KeyPress> key = decoder_.Take()) keys_.push_back(*key);
  for (int n = decoder_.TakeDropped(); n > 0; --n) beep();
}

void TerminalView::ReadInput(int timeout_ms) {
  wtimeout(stdscr, timeout_ms);
  wint_t ch = 0;
  int rc = wget_wch(stdscr, &ch);
  if (rc == ERR) {
    if (decoder_.Incomplete()) decoder_.Settle();
  } else if (rc == KEY_CODE_YES) {
    // ESC right before a curses key is Alt with that key, which no PC key
    // gives; otherwise what is held comes first.
    bool alt = decoder_.HoldsEscape() && ch != KEY_RESIZE;
    if (alt) decoder_.DropHeld();
    decoder_.Settle();
    if (alt) return;
    if (ch == KEY_RESIZE) {
      Draw(true);
    } else {
      TakeDecoded();
      if (std::optional<KeyPress> key = MapKeyCode(static_cast<int>(ch))) keys_.push_back(*key);
      return;
    }
  } else {
    std::string utf8;
    AppendUtf8(static_cast<char32_t>(ch), utf8);
    decoder_.Feed(utf8);
  }
  TakeDecoded();
}

void TerminalView::CheckSignals() const {
  if (g_terminate != 0 || closed_) throw Terminated{};
}

KeyPress TerminalView::Next() {
  DrawHeld();
  for (;;) {
    CheckSignals();
    if (!keys_.empty()) {
      KeyPress key = keys_.front();
      keys_.pop_front();
      return key;
    }
    ReadInput(decoder_.Incomplete() ? escape_wait_ms_ : kNextSliceMs);
  }
}

std::optional<KeyPress> TerminalView::Poll() {
  DrawHeld();
  CheckSignals();
  if (keys_.empty()) {
    ReadInput(kPollMs);
    while (keys_.empty() && decoder_.Incomplete()) ReadInput(escape_wait_ms_);
    CheckSignals();
  }
  if (keys_.empty()) return std::nullopt;
  KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalView::Discard() {
  if (closed_) return;
  DrawHeld();
  flushinp();
  decoder_.Reset();
  keys_.clear();
}

}  // namespace cord
