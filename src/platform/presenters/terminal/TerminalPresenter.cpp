#include "platform/presenters/terminal/TerminalPresenter.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Console.h"
#include "platform/Graphics.h"
#include "platform/Keyboard.h"
#include "platform/presenters/Presenters.h"
#include "platform/presenters/terminal/ChafaLibrary.h"
#include "platform/presenters/terminal/TerminalGlyphs.h"
#include "platform/presenters/terminal/TerminalKeys.h"
#include "platform/presenters/terminal/TerminalProbe.h"
#include "platform/presenters/terminal/TerminalReplies.h"
#include "platform/presenters/terminal/TerminalRestore.h"
#include "platform/presenters/terminal/TerminalSymbols.h"
#include "platform/presenters/terminal/TerminalText.h"

// term.h defines macros named after terminal capabilities; the presenter
// uses none of them by name.
#undef lines
#undef columns

namespace {

// The presenter that has the terminal now, for the exit handler.
TerminalPresenter* gOpenPresenter = nullptr;
// An exit handler cannot be withdrawn, so it is registered once for all openings; after Close it
// finds no open presenter and does nothing.
bool gAtExitRegistered = false;
void CloseAtExit() {
  if (gOpenPresenter != nullptr) gOpenPresenter->Close();
}

// ---- time and text ----

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Breaks at spaces, filling each line as far as it goes; runs of spaces count as one. Width is
// counted in bytes, and a word longer than the width gets a line of its own, uncut. "needs a
// terminal" at width 8 gives "needs a" (7) and "terminal", as 7 + 1 + 8 is over 8.
void Wrap(const std::string& text, int width, std::vector<std::string>& lines) {
  lines.clear();
  std::string line, word;
  auto flush_word = [&] {
    if (word.empty()) return;
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    word.clear();
  };
  for (char c : text) {
    if (c == ' ') {
      flush_word();
    } else {
      word += c;
    }
  }
  flush_word();
  if (!line.empty()) lines.push_back(line);
}

// Why the screens cannot be shown on this type of terminal, or empty: the
// type must be known, and it must be able to put the cursor anywhere
// (TERM=dumb and printing terminals cannot), else the chooser and the
// tables would run together on one line.
std::string MissingCapability(const char* term, int fd) {
  // Control characters in TERM become '?', as the name goes into a message that may be printed on
  // this very terminal.
  std::string name;
  for (const char* c = term; *c != '\0'; ++c)
    name += (static_cast<unsigned char>(*c) < 32 || *c == 127) ? '?' : *c;
  // With a place for the error given, setupterm returns on failure; without one it would print a
  // message and end the program.
  int found = 0;
  if (setupterm(term, fd, &found) != OK) return "the terminal type \"" + name + "\" is not known";
  const char* cup = tigetstr(const_cast<char*>("cup"));
  // tigetstr answers null for an absent capability and -1 for a name that is not a string
  // capability. The test comes before del_curterm, which frees the entry that cup points into.
  const bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!addressable) return "the terminal type \"" + name + "\" cannot move the cursor (no \"cup\" capability)";
  return {};
}

}  // namespace

// ---- the presenter ----

TerminalPresenter::TerminalPresenter(const TerminalSetup& setup) : setup_(setup), start_ms_(SteadyMs()) {}

TerminalPresenter::~TerminalPresenter() { Close(); }

namespace {

// tmux's allow-passthrough, asked of the tmux the program runs in.
// The top left cell of the pane the program runs in, on the terminal outside tmux.
void TmuxPanePlace(int& col, int& row) {
  col = row = 0;
  FILE* pipe = popen("tmux display-message -p '#{pane_left} #{pane_top}' 2>/dev/null", "r");
  if (pipe == nullptr) return;
  // With just one number read, col would be set and row not, so both go back to 0.
  if (std::fscanf(pipe, "%d %d", &col, &row) != 2) col = row = 0;
  pclose(pipe);
}

// No answer, a failed command and a word other than these three all count as off. Errors of the
// command are kept off the terminal.
bool TmuxPassthroughOn() {
  FILE* pipe = popen("tmux display-message -p '#{allow-passthrough}' 2>/dev/null", "r");
  if (pipe == nullptr) return false;
  char buf[64] = {};
  const bool got = std::fgets(buf, sizeof buf, pipe) != nullptr;
  pclose(pipe);
  const std::string v = got ? std::string(buf, std::strcspn(buf, "\n")) : "";
  return v == "1" || v == "on" || v == "all";
}

}  // namespace

void TerminalPresenter::ChooseGraphics() {
  graphics_ = setup_.graphics;
  symbols_ = setup_.symbols;
  image_scale_ = setup_.image_scale;
  const char* want = std::getenv("CHIFIT_GRAPHICS");
  if (graphics_ == TerminalGraphics::Auto && want != nullptr) {
    SymbolSet symbols = SymbolSet::Auto;
    if (ParseGraphicsChoice(want, graphics_, symbols) && symbols_ == SymbolSet::Auto) symbols_ = symbols;
  }
  if (image_scale_ == ImageScale::Auto) {
    const char* scale = std::getenv("CHIFIT_IMAGE_SCALE");
    image_scale_ = scale != nullptr && std::strcmp(scale, "whole") == 0 ? ImageScale::Whole : ImageScale::Fit;
  }
  if (symbols_ == SymbolSet::Auto) symbols_ = SymbolSet::Braille;
  const TerminalEnv env = ReadTerminalEnv();
  passthrough_ = false;
  ReadCellSize();
  if (graphics_ == TerminalGraphics::Auto) {
    const Ask ask = WhomToAsk(env, PassthroughMatters(env) && TmuxPassthroughOn());
    TerminalReport report;
    if (ask != Ask::Nobody) {
      std::string queries = std::string(kSizeQueries) + kNameQuery + kAttributesQuery;
      if (ask == Ask::Terminal) queries = kKittyQuery + queries;
      if (ask == Ask::ThroughTmux) queries = ThroughTmux(queries);
      report = AskTerminal(setup_.in_fd, setup_.out_fd, saved_tty_, queries, QueryWaitMs(std::getenv("CHIFIT_QUERY_MS")));
      typed_ahead_ = report.typed;
    }
    if (ask == Ask::ThroughTmux) {
      CellSizeThroughTmux(report, cell_w_, cell_h_, cell_w_, cell_h_);
    } else if (cell_w_ <= 0 && report.cell_w > 0) {
      cell_w_ = report.cell_w;
      cell_h_ = report.cell_h;
    } else if (cell_w_ <= 0 && report.area_w > 0) {
      struct winsize ws {};
      if (ioctl(setup_.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 &&
          BelievableCell(report.area_w / ws.ws_col, report.area_h / ws.ws_row)) {
        cell_w_ = report.area_w / ws.ws_col;
        cell_h_ = report.area_h / ws.ws_row;
      }
    }
    graphics_ = GraphicsFor(env, ask, report, cell_w_ > 0 && cell_h_ > 0);
    passthrough_ = ask == Ask::ThroughTmux && graphics_ != TerminalGraphics::Symbols;
    if (passthrough_) TmuxPanePlace(pane_col_, pane_row_);
  }
  // chafa encodes iTerm2 images; where it cannot be opened the plots are
  // drawn in symbols, as on a terminal that shows no images.
  std::string no_chafa;
  if (graphics_ == TerminalGraphics::Iterm && !OpenChafaLibrary(no_chafa)) {
    graphics_ = TerminalGraphics::Symbols;
    passthrough_ = false;
  }
  if (graphics_ != TerminalGraphics::Symbols && (cell_w_ <= 0 || cell_h_ <= 0)) {
    // Asked for images on a terminal that does not say its cell size.
    cell_w_ = 10;
    cell_h_ = 20;
  }
}

void TerminalPresenter::ReadCellSize() {
  if (setup_.cell_w > 0 && setup_.cell_h > 0) {
    cell_w_ = setup_.cell_w;
    cell_h_ = setup_.cell_h;
    return;
  }
  if (passthrough_) return;  // the terminal's answer stands
  struct winsize ws {};
  if (ioctl(setup_.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 &&
      BelievableCell(ws.ws_xpixel / ws.ws_col, ws.ws_ypixel / ws.ws_row)) {
    cell_w_ = ws.ws_xpixel / ws.ws_col;
    cell_h_ = ws.ws_ypixel / ws.ws_row;
  }
}

// The refusals before anything is changed: another open terminal, no
// terminal, no TERM, modes that cannot be read, a terminal type that
// cannot move the cursor. Sets term, utf8_ and saved_tty_.
bool TerminalPresenter::CanOpen(const char*& term, std::string& why) {
  if (gOpenPresenter != nullptr) {
    why = "the terminal is already in use";
    return false;
  }
  if (!isatty(setup_.in_fd) || !isatty(setup_.out_fd)) {
    why = "standard input and output are not a terminal";
    return false;
  }
  term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    why = "TERM is not set";
    return false;
  }
  // Only the character type: numbers keep the C locale's decimal point.
  std::setlocale(LC_CTYPE, "");
  // The codeset asked here is that of the locale set just above; before setlocale it would be the
  // C locale's.
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // Read before the terminal is asked anything or curses starts, as both work with other modes.
  // Close and a failed StartCurses put exactly these back.
  if (tcgetattr(setup_.in_fd, &saved_tty_) != 0) {
    why = "the terminal modes cannot be read";
    return false;
  }
  if (const std::string missing = MissingCapability(term, setup_.out_fd); !missing.empty()) {
    why = missing;
    return false;
  }
  return true;
}

// curses on copies of the terminal's descriptors, in the modes the program
// reads keys in. False, with the modes given back, when the terminal type
// is not known.
bool TerminalPresenter::StartCurses(const char* term, std::string& why) {
  // Closing a stream closes its descriptor too. With copies, the setup's own descriptors stay open
  // for the raw image bytes and for setting the modes after Close has closed the streams.
  const int in_copy = dup(setup_.in_fd), out_copy = dup(setup_.out_fd);
  FILE* in = in_copy >= 0 ? fdopen(in_copy, "r") : nullptr;
  FILE* out = out_copy >= 0 ? fdopen(out_copy, "w") : nullptr;
  SCREEN* screen = (in && out) ? newterm(term, out, in) : nullptr;
  if (screen == nullptr) {
    // A stream that was made owns its copy, so fclose is enough; a bare copy is closed by itself
    // when fdopen failed. Doing both would close a descriptor twice.
    if (in) {
      fclose(in);
    } else if (in_copy >= 0) {
      close(in_copy);
    }
    if (out) {
      fclose(out);
    } else if (out_copy >= 0) {
      close(out_copy);
    }
    tcsetattr(setup_.in_fd, TCSANOW, &saved_tty_);
    why = std::string("the terminal type \"") + term + "\" is not known";
    return false;
  }
  screen_ = screen;
  in_file_ = in;
  out_file_ = out;
  set_term(screen);
  set_escdelay(kEscDelayMs);
  // cbreak hands over keys without waiting for Enter but, unlike raw, leaves the signal keys
  // working. With nonl, Enter arrives as a carriage return, which PcKeyOf takes as well as a line
  // feed.
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  DefineExtraKeys();

  // ^S and ^Q are keys, not flow control.
  struct termios tty {};
  if (tcgetattr(setup_.in_fd, &tty) == 0) {
    tty.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    tcsetattr(setup_.in_fd, TCSANOW, &tty);
    // curses does not notice modes changed past it; this makes them its program modes, so it will
    // not bring flow control back when it resumes.
    def_prog_mode();
  }
  if (has_colors()) {
    // start_color is what sets COLORS and COLOR_PAIRS, so they are read after it.
    start_color();
    colors_ = COLORS;
    color_pairs_ = COLOR_PAIRS;
  }
  return true;
}

// What a signal handler writes to give the terminal back. A signal can
// come in the middle of a sequence: CAN cancels an escape sequence, and
// the string terminator ends an image that was being sent.
std::string TerminalPresenter::RestoreBytes() const {
  std::string restore = "\x18";
  if (graphics_ != TerminalGraphics::Symbols) restore += "\033\\";
  if (graphics_ == TerminalGraphics::Kitty) restore += KittyDelete(kKittyImageId);
  for (const char* cap : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) {
    // Needs the terminal description loaded, so this runs after StartCurses. Capabilities the
    // terminal lacks are skipped. rmcup comes last: attributes, colours, cursor and keypad are
    // reset before the alternate screen is left.
    const char* s = tigetstr(const_cast<char*>(cap));
    if (s != nullptr && s != reinterpret_cast<char*>(-1)) restore += s;
  }
  restore += "\r\n";
  return restore;
}

bool TerminalPresenter::Open(std::string& why) {
  if (open_) return true;
  const char* term = nullptr;
  if (!CanOpen(term, why)) return false;
  ChooseGraphics();
  SaveSignalDispositions();
  if (!StartCurses(term, why)) return false;
  ArmTerminalRestore(setup_.in_fd, setup_.out_fd, saved_tty_, RestoreBytes());
  InstallSignalHandlers();
  InstallOutOfMemoryHandler();
  if (!gAtExitRegistered) {
    std::atexit(CloseAtExit);
    gAtExitRegistered = true;
  }
  if (graphics_ == TerminalGraphics::Sixel) sixel_ = std::make_unique<SixelEncoder>();
  if (graphics_ == TerminalGraphics::Iterm) iterm_ = std::make_unique<ItermEncoder>();

  gOpenPresenter = this;
  open_ = true;
  shown_ = Shown::Nothing;
  // Keys typed while the terminal was asked come first.
  HandleKeys(KeysOfBytes(typed_ahead_, replies_, waited_ms_));
  typed_ahead_.clear();
  return true;
}

void TerminalPresenter::Close() {
  if (!open_) return;
  open_ = false;
  if (kitty_placed_) WriteRaw(KittyDelete(kKittyImageId));
  kitty_placed_ = false;
  set_term(static_cast<SCREEN*>(screen_));
  endwin();
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  fclose(static_cast<FILE*>(in_file_));
  fclose(static_cast<FILE*>(out_file_));
  in_file_ = out_file_ = nullptr;
  DisarmTerminalRestore();
  // The modes exactly as they were found.
  tcsetattr(setup_.in_fd, TCSANOW, &saved_tty_);
  RemoveSignalHandlers();
  RemoveOutOfMemoryHandler();
  gOpenPresenter = nullptr;
}

// Counts from the construction of the presenter, not from Open.
int64_t TerminalPresenter::NowMs() { return SteadyMs() - start_ms_; }

void TerminalPresenter::Beep() {
  if (!open_) return;
  beep();
}

// ---- keys ----

void TerminalPresenter::HandleKey(bool is_code, uint32_t value) {
  // curses reports a new window size as a key. The redraw is forced even if columns and rows are
  // the same, since the cell size or the pane's place may have changed.
  if (is_code && value == static_cast<uint32_t>(KEY_RESIZE)) {
    ReadCellSize();
    if (passthrough_) TmuxPanePlace(pane_col_, pane_row_);
    shown_ = Shown::Nothing;
    return;
  }
  if (shown_ == Shown::TooSmall) return;  // typed blind: dropped
  if (const auto key = PcKeyOf(HostKey{is_code, value})) KeyPush(*key);
}

// The keys read pass the reply filter first: a late or unfinished reply
// of the terminal is never taken for keys (TerminalReplies.h). Its clock
// runs only while input is waited for: the pieces of a reply that came
// while the program was busy elsewhere are read with no silence between
// them, however long it was busy.
void TerminalPresenter::HandleKeys(const std::vector<HostKey>& keys) {
  for (const HostKey& key : keys) HandleKey(key.is_code, key.value);
}

bool TerminalPresenter::ReadInput(int timeout_ms) {
  std::vector<HostKey> keys;
  wtimeout(stdscr, timeout_ms);
  wint_t ch = 0;
  const auto read_key = [&] {
    const int64_t asked_ms = SteadyMs();
    const int key = wget_wch(stdscr, &ch);
    waited_ms_ += SteadyMs() - asked_ms;
    return key;
  };
  int got = read_key();
  if (got == ERR) {
    replies_.EndOfInput(keys);
    HandleKeys(keys);
    return !keys.empty();
  }
  wtimeout(stdscr, 0);
  while (got != ERR) {
    replies_.Feed(HostKey{got == KEY_CODE_YES, static_cast<uint32_t>(ch)}, waited_ms_, keys);
    got = read_key();
  }
  replies_.EndOfInput(keys);
  HandleKeys(keys);
  return true;
}

// Leaves the key in the buffer for the caller. The loop tests the buffer and not ReadInput's
// result, as a resize or an unmapped key pushes nothing.
void TerminalPresenter::WaitForKey() {
  if (!open_) return;
  Show();
  while (!KeyBufferNotEmpty()) {
    // Wakes now and then to redraw after the program was stopped and continued.
    ReadInput(500);
    Show();
  }
}

void TerminalPresenter::Poll() {
  if (!open_) return;
  Show();
  if (ReadInput(0)) Show();
}

// Keys do not shorten the pause: after each one the time left is worked out anew, so a key 40 ms
// into Pause(100) is followed by a wait of 60. Even with a delay of zero or less, input is read
// once.
void TerminalPresenter::Pause(int delay_ms) {
  if (!open_) return;
  const int64_t deadline = SteadyMs() + std::max(delay_ms, 0);
  Show();
  for (;;) {
    const int64_t left = deadline - SteadyMs();
    if (ReadInput(static_cast<int>(std::max<int64_t>(left, 0)))) Show();
    if (left <= 0) break;
  }
}

// ---- output ----

void TerminalPresenter::WriteRaw(const std::string& bytes) {
  if (bytes.empty()) return;
  // What curses has left in the stream must reach the terminal first, else an image could come
  // before the clearing meant to precede it.
  if (out_file_ != nullptr) fflush(static_cast<FILE*>(out_file_));
  WriteAll(setup_.out_fd, bytes.data(), bytes.size());
}

// Takes positions from 0. The plain sequence counts from 1, so row 0, column 0 is "\033[1;1H"; a
// cup capability does its own adjusting.
std::string TerminalPresenter::CursorTo(int row, int col) const {
  const char* cup = tigetstr(const_cast<char*>("cup"));
  if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) {
    return "\033[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
  }
  const char* s = tiparm(cup, row, col);
  return s ? s : "";
}

void TerminalPresenter::Refresh() {
  wnoutrefresh(stdscr);
  doupdate();
}

// Gives the curses pair for two PC colours, adding attributes to attrs where the terminal has too
// few colours. Below 8 colours just the background matters: anything but black is shown in
// reverse.
short TerminalPresenter::PairOf(int fg, int bg, unsigned& attrs) {
  if (colors_ < 8) {
    if (bg != 0) attrs |= A_REVERSE;
    return 0;
  }
  int f = AnsiColor(fg), b = AnsiColor(bg);
  // With 8 to 15 colours the bright half is shown as bold: f = 11 becomes bold 3. A background
  // loses its brightness, as bold would act on the character.
  if (colors_ < 16) {
    if (f >= 8) attrs |= A_BOLD;
    f &= 7;
    b &= 7;
  }
  short& pair = pair_of_[f][b];
  // 0 marks a combination without a pair yet, since pair 0 is the terminal's default and never
  // handed out. Pairs are made at first use and kept, so running out affects new combinations
  // alone.
  if (pair == 0) {
    if (next_pair_ >= color_pairs_) return 0;  // no pair left: the terminal's default colours
    pair = next_pair_++;
    init_pair(pair, static_cast<short>(f), static_cast<short>(b));
  }
  return pair;
}

void TerminalPresenter::PutCell(int row, int col, char32_t ch, int fg, int bg) {
  unsigned attrs = A_NORMAL;
  const short pair = PairOf(fg, bg, attrs);
  wchar_t text[2] = {static_cast<wchar_t>(ch), 0};
  cchar_t cell;
  setcchar(&cell, text, static_cast<attr_t>(attrs), pair, nullptr);
  // This call neither wraps nor scrolls, so the bottom right cell can be written like the others.
  mvwadd_wchnstr(stdscr, row, col, &cell, 1);
}

// Forgets what was shown, so the next drawing starts from nothing. clearok on curscr makes the
// next refresh wipe the real terminal, including image pixels that curses knows nothing of.
// Nothing is refreshed here. The cursor at -1 tells ShowText to switch it on again, and the
// recorded size is what Show compares with later.
void TerminalPresenter::ClearTerminal() {
  if (kitty_placed_) {
    WriteRaw(KittyDelete(kKittyImageId));
    kitty_placed_ = false;
  }
  wattrset(stdscr, A_NORMAL);
  werase(stdscr);
  clearok(curscr, TRUE);
  text_valid_ = false;
  gfx_valid_ = false;
  cursor_x_ = cursor_y_ = -1;
  shown_cols_ = COLS;
  shown_lines_ = LINES;
}

void TerminalPresenter::Show() {
  if (!open_) return;
  // While the program was stopped, others may have written on the terminal, so nothing on it can
  // be relied on.
  if (TakeContinued()) shown_ = Shown::Nothing;
  if (COLS < kTextCols || LINES < kTextRows) {
    ShowTooSmall();
    return;
  }
  if (shown_ == Shown::TooSmall || COLS != shown_cols_ || LINES != shown_lines_) shown_ = Shown::Nothing;
  if (gDisplayMode == DisplayMode::Text) {
    ShowText();
  } else if (graphics_ == TerminalGraphics::Symbols) {
    ShowSymbols();
  } else {
    ShowImage();
  }
}

void TerminalPresenter::ShowTooSmall() {
  // The size is part of the test because the message names it.
  if (shown_ == Shown::TooSmall && COLS == shown_cols_ && LINES == shown_lines_) return;
  ClearTerminal();
  shown_ = Shown::TooSmall;
  const std::string text = "chifit needs a terminal of at least " + std::to_string(kTextCols) +
                           " x " + std::to_string(kTextRows) + " characters; this one has " +
                           std::to_string(COLS) + " x " + std::to_string(LINES) +
                           ". Please make it larger.";
  std::vector<std::string> lines;
  Wrap(text, std::max(COLS, 1), lines);
  // Lines that do not fit the window are dropped, and each is cut at its width, which a long word
  // may exceed.
  for (int i = 0; i < static_cast<int>(lines.size()) && i < LINES; ++i) {
    mvwaddnstr(stdscr, i, 0, lines[i].c_str(), COLS);
  }
  curs_set(0);
  Refresh();
}

void TerminalPresenter::ShowText() {
  if (shown_ != Shown::Text) {
    ClearTerminal();
    shown_ = Shown::Text;
  }
  bool changed = false;
  // The generation saves looking at the cells when nothing was written; the cell comparison then
  // saves drawing those that stayed the same.
  if (!text_valid_ || gTextScreen.generation != text_gen_) {
    for (int r = 0; r < kTextRows; ++r) {
      for (int c = 0; c < kTextCols; ++c) {
        const TextCell& cell = gTextScreen.cells[r][c];
        if (text_valid_ && text_ch_[r][c] == cell.ch && text_attr_[r][c] == cell.attr) continue;
        // The low four bits are the character's colour, bits 4 to 6 the background: 0x1E is 14 on
        // 1. Bit 7 is dropped.
        PutCell(r, c, CellGlyph(cell.ch, utf8_), cell.attr & 15, (cell.attr >> 4) & 7);
        text_ch_[r][c] = cell.ch;
        text_attr_[r][c] = cell.attr;
        changed = true;
      }
    }
    text_valid_ = true;
    text_gen_ = gTextScreen.generation;
  }
  const int x = std::clamp(gTextScreen.cur_x, 0, kTextCols - 1);
  const int y = std::clamp(gTextScreen.cur_y, 0, kTextRows - 1);
  if (changed || x != cursor_x_ || y != cursor_y_) {
    // A negative position means the terminal was just cleared, perhaps after graphics, which hide
    // the cursor.
    if (cursor_x_ < 0) curs_set(1);
    cursor_x_ = x;
    cursor_y_ = y;
    wmove(stdscr, y, x);
    Refresh();
  }
}

void TerminalPresenter::ShowSymbols() {
  if (shown_ != Shown::Graphics) {
    ClearTerminal();
    shown_ = Shown::Graphics;
    curs_set(0);
  }
  if (gfx_valid_ && gGfx.generation == gfx_gen_) return;
  CaptureShownFrame(frame_);
  RenderSymbols(frame_, COLS, LINES, symbols_, utf8_, GfxShownColor(0), blocks_);
  // Cells are compared by index, so after a change in their number the old ones cannot be used and
  // all are drawn.
  const bool all = !gfx_valid_ || blocks_shown_.size() != blocks_.size();
  for (int r = 0; r < LINES; ++r) {
    for (int c = 0; c < COLS; ++c) {
      const size_t i = static_cast<size_t>(r) * COLS + c;
      if (!all && blocks_[i] == blocks_shown_[i]) continue;
      PutCell(r, c, blocks_[i].ch, blocks_[i].fg, blocks_[i].bg);
    }
  }
  blocks_shown_ = blocks_;
  gfx_valid_ = true;
  gfx_gen_ = gGfx.generation;
  Refresh();
}

// ---- the factory ----

std::unique_ptr<Presenter> MakeTerminalPresenter(std::string& why) {
  // Checked here so that the caller gets no presenter at all without a terminal. The other
  // refusals come from Open; until then the terminal is not touched.
  if (!isatty(0) || !isatty(1)) {
    why = "standard input and output are not a terminal";
    return nullptr;
  }
  return std::make_unique<TerminalPresenter>(TerminalSetup{});
}

bool TerminalPresenterBuilt() { return true; }
