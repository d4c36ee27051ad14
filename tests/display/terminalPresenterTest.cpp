// The terminal presenter driven through a pseudo-terminal: what it writes
// for the text and graphics screens, the keys it decodes, its waits, and
// that it gives the terminal back on every way out.

#include <gtest/gtest.h>

#include "platform/presenters/Presenters.h"

// ncurses keeps the little it allocated for a terminal type it could not
// find (its "prescreen"); that is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:new_prescr\n"; }

TEST(TerminalPresenterBuilt, IsBuiltWithNcursesAndChafa) {
  // scripts/install-deps provides ncursesw and chafa, so the terminal
  // display is part of every build of chifit that runs these tests,
  // unless it was switched off (CHIFIT_TERMINAL=OFF).
#ifdef CHIFIT_TERMINAL_SWITCHED_OFF
  GTEST_SKIP() << "the terminal display was switched off (CHIFIT_TERMINAL=OFF)";
#endif
  EXPECT_TRUE(TerminalPresenterBuilt());
}

#ifdef CHIFIT_HAVE_TERMINAL

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/presenters/terminal/TerminalPresenter.h"
#include "support/TestPlatform.h"

namespace {

// A pseudo-terminal whose output a thread collects; the presenter runs on
// its slave side.
class Pty {
 public:
  Pty(int cols, int rows) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    reader_ = std::thread([this] { Read(); });
  }
  ~Pty() {
    stop_ = true;
    reader_.join();
    close(slave_);
    close(master_);
  }
  int slave() const { return slave_; }

  // Everything written since the last Take, after the output has been
  // quiet for a moment.
  std::string Take() {
    Settle();
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out = std::move(output_);
    output_.clear();
    return out;
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Resize(int cols, int rows) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
    // The kernel signals the terminal's own process group; this process
    // is not in it, so it tells itself.
    raise(SIGWINCH);
  }
  // Answers the terminal queries the presenter sends, as a terminal would.
  void AnswerWith(std::string answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = std::move(answer);
  }

 private:
  void Read() {
    while (!stop_) {
      struct pollfd p {master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buf[65536];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buf, static_cast<size_t>(n));
      last_ = std::chrono::steady_clock::now();
      if (!answer_.empty() && output_.find("\033[c") != std::string::npos) {
        (void)!write(master_, answer_.data(), answer_.size());
        answer_.clear();
      }
    }
  }
  // Waits until what was written has been read: nothing left unread, and
  // nothing new for a while (the kernel passes pty output on a little later).
  void Settle() {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 300; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      int unread = 0;
      ioctl(master_, FIONREAD, &unread);
      std::lock_guard<std::mutex> lock(mutex_);
      const auto now = std::chrono::steady_clock::now();
      if (unread == 0 && now - start > std::chrono::milliseconds(40) &&
          now - last_ > std::chrono::milliseconds(40)) {
        return;
      }
    }
  }

  int master_ = -1, slave_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_, answer_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The environment of a terminal session in a UTF-8 locale, outside any
// multiplexer; restored afterwards.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const char* name : {"TMUX", "STY", "KITTY_WINDOW_ID", "CHIFIT_GRAPHICS", "CHIFIT_IMAGE_SCALE",
                             "TERM_PROGRAM", "TERM_PROGRAM_VERSION", "CHIFIT_CHAFA_LIBRARY"}) {
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }

  std::unique_ptr<TerminalPresenter> OpenOn(const Pty& pty,
                                            TerminalGraphics graphics = TerminalGraphics::Symbols) {
    TerminalSetup setup;
    setup.in_fd = setup.out_fd = pty.slave();
    setup.graphics = graphics;
    // The quadrant blocks and the whole-factor images that these tests
    // measure (CHIFIT_GRAPHICS=blocks, CHIFIT_IMAGE_SCALE=whole).
    setup.symbols = SymbolSet::Quadrants;
    setup.image_scale = ImageScale::Whole;
    setup.cell_w = 10;
    setup.cell_h = 20;
    auto p = std::make_unique<TerminalPresenter>(setup);
    std::string why;
    EXPECT_TRUE(p->Open(why)) << why;
    return p;
  }

  static constexpr const char* kNames[] = {"TERM",         "LC_ALL",          "TMUX",
                                           "STY",          "KITTY_WINDOW_ID", "CHIFIT_GRAPHICS",
                                           "CHIFIT_IMAGE_SCALE", "TERM_PROGRAM", "TERM_PROGRAM_VERSION",
                                           "CHIFIT_CHAFA_LIBRARY"};
  std::vector<std::optional<std::string>> saved_;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// True when the bytes are well-formed UTF-8 (a raw byte above 127 is not).
bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (n < 0 || (n > 0 && b < 0xC2) || i + n >= s.size() + (n == 0 ? 1 : 0)) return false;
    for (int k = 1; k <= n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n + 1;
  }
  return true;
}

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The keys in the queue, as the program reads them (a special key is 0
// then its scan code).
std::vector<int> QueuedBytes() {
  std::vector<int> bytes;
  while (KeyBufferNotEmpty()) bytes.push_back(KeyPopByte());
  return bytes;
}

// Polls until a key is queued or two seconds have passed.
bool PollForKey(TerminalPresenter& p) {
  for (int i = 0; i < 200 && !KeyBufferNotEmpty(); ++i) {
    p.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return KeyBufferNotEmpty();
}

// ---- text mode ----

TEST_F(TerminalTest, TextScreenIsDrawnAndThenOnlyItsChangedCells) {
  // Given a text screen with a line written on it
  Pty pty(100, 30);
  ConWrite("Files on this directory with extension \".DAT\" are:");
  auto p = OpenOn(pty);
  // When it is shown
  p->Poll();
  const std::string first = pty.Take();
  // Then the line is on the terminal
  EXPECT_TRUE(Has(first, "Files on this directory")) << first;

  // When nothing changed, nothing is written
  p->Poll();
  EXPECT_EQ(pty.Take(), "");

  // When one character is typed at the cursor, only it and the cursor move are sent
  ConWriteChar('7');
  p->Poll();
  const std::string second = pty.Take();
  EXPECT_TRUE(Has(second, "7"));
  EXPECT_FALSE(Has(second, "Files"));
  EXPECT_LT(second.size(), 40u) << second;
}

TEST_F(TerminalTest, ColoursAreTheTerminalsSixteen) {
  // Given yellow (14) on blue (1) and light red (12) on black
  Pty pty(100, 30);
  ConColor(14);
  ConBackground(1);
  ConWrite("Y");
  ConColor(12);
  ConBackground(0);
  ConWrite("R");
  auto p = OpenOn(pty);
  p->Poll();
  const std::string out = pty.Take();
  // Then xterm's bright yellow (93) on blue (44), and bright red (91)
  EXPECT_TRUE(Has(out, "\033[93m")) << out;
  EXPECT_TRUE(Has(out, "\033[44m")) << out;
  EXPECT_TRUE(Has(out, "\033[91m")) << out;
}

TEST_F(TerminalTest, CursorStandsWhereTheTextScreenHasIt) {
  Pty pty(100, 30);
  auto p = OpenOn(pty);
  p->Poll();
  pty.Take();
  // When the cursor moves to column 11 of row 6 (1-based)
  ConGoto(11, 6);
  p->Poll();
  // Then the terminal's cursor is moved there, and shown
  const std::string out = pty.Take();
  EXPECT_TRUE(Has(out, "\033[6;11H")) << out;
}

TEST_F(TerminalTest, ControlBytesFromDataAreNeverWrittenRaw) {
  // Given a file name holding control bytes and bytes above 127, as a
  // directory can return it
  Pty pty(100, 30);
  const std::string name = std::string("A") + '\a' + '\x1b' + "[2J" + '\x9b' + '\x0e' + "B.DAT";
  for (char c : name) {
    gTextScreen.cells[0][gTextScreen.cur_x++] = TextCell{static_cast<uint8_t>(c), 0x07};
  }
  ++gTextScreen.generation;
  auto p = OpenOn(pty);
  p->Poll();
  const std::string out = pty.Take();
  // Then they show as visible stand-ins: the control pictures, and the PC
  // character for 0x9B
  EXPECT_TRUE(Has(out, "A\u2407\u241b[2J\u00a2\u240eB.DAT")) << out;
  // and the bell, shift-out and single-byte CSI bytes never reach the
  // terminal: all is UTF-8 text and escape sequences
  EXPECT_FALSE(Has(out, "\a"));
  EXPECT_FALSE(Has(out, "\x0e"));
  EXPECT_TRUE(IsUtf8(out));
}

TEST_F(TerminalTest, WithoutUtf8EverythingOutsideAsciiIsAQuestionMark) {
  setenv("LC_ALL", "C", 1);
  Pty pty(100, 30);
  const std::string name = std::string("A") + '\x1b' + '\xc9' + "B";
  for (char c : name) {
    gTextScreen.cells[0][gTextScreen.cur_x++] = TextCell{static_cast<uint8_t>(c), 0x07};
  }
  ++gTextScreen.generation;
  auto p = OpenOn(pty);
  p->Poll();
  const std::string out = pty.Take();
  EXPECT_TRUE(Has(out, "A??B")) << out;
  EXPECT_FALSE(Has(out, "\xc9"));
}

// ---- keys ----

struct KeyCase {
  const char* name;
  std::string typed;
  std::vector<int> bytes;  // as the program reads them
};

TEST_F(TerminalTest, KeysArriveAsThePcDeliversThem) {
  const std::vector<KeyCase> cases = {
      {"printable", "a7Q ", {'a', '7', 'Q', ' '}},
      {"Enter", "\r", {13}},
      {"Backspace as DEL", "\x7f", {8}},
      {"Backspace as ^H", "\b", {8}},
      {"Tab", "\t", {9}},
      {"Up", "\033[A", {0, 72}},
      {"Down", "\033[B", {0, 80}},
      {"Left", "\033[D", {0, 75}},
      {"Right", "\033[C", {0, 77}},
      {"Up, application mode", "\033OA", {0, 72}},
      {"F1", "\033OP", {0, 59}},
      {"F5", "\033[15~", {0, 63}},
      {"F10", "\033[21~", {0, 68}},
      {"e acute", "\u00e9", {130}},
      {"a character the PC has not got", "\u20ac", {}},
      {"Home, which the program has no use for", "\033[H", {}},
  };
  Pty pty(100, 30);
  auto p = OpenOn(pty);
  for (const KeyCase& c : cases) {
    KeyClear();
    pty.Type(c.typed);
    // An end mark, so that a key that yields nothing can be told apart.
    pty.Type("~");
    std::vector<int> got;
    for (int i = 0; i < 200; ++i) {
      p->Poll();
      for (int b : QueuedBytes()) got.push_back(b);
      if (!got.empty() && got.back() == '~') break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(got.empty()) << c.name;
    EXPECT_EQ(got.back(), '~') << c.name;
    got.pop_back();
    EXPECT_EQ(got, c.bytes) << c.name;
  }
}

TEST_F(TerminalTest, ALoneEscArrivesAtOnce) {
  // Given the Esc key alone
  Pty pty(100, 30);
  auto p = OpenOn(pty);
  pty.Type("\033");
  // When the program waits for a key
  const int64_t before = p->NowMs();
  p->WaitForKey();
  const int64_t waited = p->NowMs() - before;
  // Then it is Esc, alone, well before the second curses would wait by default
  EXPECT_EQ(QueuedBytes(), std::vector<int>{27});
  EXPECT_LT(waited, 500);
}

TEST_F(TerminalTest, PauseSleepsAndKeepsTypeAheadKeys) {
  Pty pty(100, 30);
  auto p = OpenOn(pty);
  pty.Type("y");
  const int64_t before = p->NowMs();
  p->Pause(120);
  EXPECT_GE(p->NowMs() - before, 120);
  EXPECT_EQ(QueuedBytes(), std::vector<int>{'y'});
}

TEST_F(TerminalTest, PollNeverWaits) {
  // Given no key typed, Poll returns with an empty queue (a wait would hang here)
  Pty pty(100, 30);
  auto p = OpenOn(pty);
  for (int i = 0; i < 50; ++i) p->Poll();
  EXPECT_FALSE(KeyBufferNotEmpty());
}

TEST_F(TerminalTest, BeepRingsTheBell) {
  Pty pty(100, 30);
  auto p = OpenOn(pty);
  p->Poll();
  pty.Take();
  p->Beep();
  EXPECT_EQ(pty.Take(), "\a");
}

// ---- the terminal's size ----

TEST_F(TerminalTest, ATooSmallTerminalShowsAMessageAndDropsKeysUntilResized) {
  // Given a 60 x 20 terminal
  Pty pty(60, 20);
  ConWrite("Enter number of data file to use: ");
  auto p = OpenOn(pty);
  p->Poll();
  // Then it says so instead of showing the screen
  const std::string small = pty.Take();
  EXPECT_TRUE(Has(small, "at least 80 x 25")) << small;
  EXPECT_TRUE(Has(small, "60 x 20")) << small;
  EXPECT_FALSE(Has(small, "Enter number"));
  // and keys typed meanwhile are not taken
  pty.Type("1");
  p->Pause(50);
  EXPECT_FALSE(KeyBufferNotEmpty());

  // When it is made large enough, the screen is drawn and keys come again
  pty.Resize(80, 25);
  p->Poll();
  const std::string resized = pty.Take();
  EXPECT_TRUE(Has(resized, "Enter number of data file to use:")) << resized;
  pty.Type("2");
  ASSERT_TRUE(PollForKey(*p));
  EXPECT_EQ(QueuedBytes(), std::vector<int>{'2'});
}

TEST_F(TerminalTest, AResizeRedrawsTheWholeScreen) {
  Pty pty(100, 30);
  ConWrite("Catalog of Functions");
  auto p = OpenOn(pty);
  p->Poll();
  pty.Take();
  pty.Resize(120, 40);
  p->Poll();
  EXPECT_TRUE(Has(pty.Take(), "Catalog of Functions"));
}

// ---- graphics ----

// The frame of a plot and a curve, in the plot's colours.
void DrawSomePlot() {
  GfxGraphMode();
  GfxColor(15);
  GfxRect(100, 10, 600, 439);
  GfxColor(10);
  GfxLine(100, 400, 600, 50);
  GfxFill(12);
  GfxBar(300, 200, 302, 202);
}

TEST_F(TerminalTest, GraphicsAsBlockSymbolsFillTheTerminalAndSendOnlyChanges) {
  // Given a plot on the graphics screen, shown in a 100 x 30 terminal
  Pty pty(100, 30);
  auto p = OpenOn(pty, TerminalGraphics::Symbols);
  DrawSomePlot();
  p->Poll();
  const std::string first = pty.Take();
  // Then it is drawn in quadrant symbols, its frame reaching the terminal's last row
  EXPECT_TRUE(Has(first, "\u2590")) << first;  // the frame's left edge, a right half block
  EXPECT_TRUE(Has(first, "\u2580")) << first;  // its bottom edge, upper halves
  EXPECT_TRUE(Has(first, "\033[30;")) << "row 30 is used";
  // in colour: light green (92) for the curve, light red (91) for the point
  EXPECT_TRUE(Has(first, "\033[92m"));
  EXPECT_TRUE(Has(first, "\033[91m"));

  // When nothing changes, nothing is sent
  gGfx.generation++;
  p->Poll();
  EXPECT_EQ(pty.Take(), "");

  // When one pixel changes (a blinking cursor), only its cell is sent
  GfxPixel(20, 20, 14);
  p->Poll();
  const std::string blink = pty.Take();
  EXPECT_FALSE(blink.empty());
  EXPECT_LT(blink.size(), 64u) << blink;
}

TEST_F(TerminalTest, GraphicsAsSixelSendTheFrameOnceAndThenOnlyTouchedCells) {
  // Given a 100 x 30 terminal of 10 x 20 pixel cells
  Pty pty(100, 30);
  auto p = OpenOn(pty, TerminalGraphics::Sixel);
  DrawSomePlot();
  p->Poll();
  const std::string first = pty.Take();
  // Then the whole screen goes out as one sixel image at the top left, at
  // its own size (the terminal has room for 1x but not 2x)
  EXPECT_TRUE(Has(first, "\033[1;1H\033P")) << first.substr(0, 80);
  EXPECT_TRUE(Has(first, "\"1;1;640;480")) << first.substr(0, 80);
  EXPECT_EQ(CountOf(first, "\033P"), 1);

  // When nothing changes, nothing is sent
  gGfx.generation++;
  p->Poll();
  EXPECT_EQ(pty.Take(), "");

  // When one pixel changes, one cell's image is sent at that cell
  GfxPixel(255, 105, 14);  // in cell column 26, row 6 (1-based)
  p->Poll();
  const std::string blink = pty.Take();
  EXPECT_TRUE(Has(blink, "\033[6;26H\033P")) << blink.substr(0, 40);
  // (a sixel image is whole bands of six pixel rows: 24 for a cell of 20)
  EXPECT_TRUE(Has(blink, "\"1;1;10;24")) << blink.substr(0, 40);
  EXPECT_EQ(CountOf(blink, "\033P"), 1);

  // When the program goes back to text mode, the screen is cleared for the text
  GfxTextMode();
  ConWrite("Accept fit?");
  p->Poll();
  const std::string text = pty.Take();
  EXPECT_TRUE(Has(text, "\033[H\033[2J")) << text;
  EXPECT_TRUE(Has(text, "Accept fit?"));
}

TEST_F(TerminalTest, GraphicsAsKittyImagesAreEditedInPlace) {
  Pty pty(100, 30);
  auto p = OpenOn(pty, TerminalGraphics::Kitty);
  DrawSomePlot();
  p->Poll();
  const std::string first = pty.Take();
  EXPECT_TRUE(Has(first, "\033_Ga=T,i=4242,f=24,o=z,s=640,v=480,c=64,r=24,C=1,q=2")) << first.substr(0, 120);

  GfxPixel(20, 21, 14);
  p->Poll();
  const std::string blink = pty.Take();
  // One tile of 8 x 8 screen pixels, written over the image
  EXPECT_TRUE(Has(blink, "\033_Ga=f,r=1,i=4242,x=16,y=16,s=8,v=8,")) << blink;
  EXPECT_FALSE(Has(blink, "a=T"));

  // Back in text mode the image is taken away
  GfxTextMode();
  p->Poll();
  EXPECT_TRUE(Has(pty.Take(), "\033_Ga=d,d=I,i=4242,q=2\033\\"));
}

// The presenter as the program opens it (images fitted, braille symbols),
// on a terminal of 10 x 20 pixel cells.
std::unique_ptr<TerminalPresenter> OpenAsTheProgram(const Pty& pty, TerminalGraphics graphics) {
  TerminalSetup setup;
  setup.in_fd = setup.out_fd = pty.slave();
  setup.graphics = graphics;
  setup.cell_w = 10;
  setup.cell_h = 20;
  auto p = std::make_unique<TerminalPresenter>(setup);
  std::string why;
  EXPECT_TRUE(p->Open(why)) << why;
  return p;
}

TEST_F(TerminalTest, SixelImagesFillTheWindowCentredAndFollowAResize) {
  // Given a 100 x 30 terminal: 1000 x 600 pixels, the last row kept free
  Pty pty(100, 30);
  auto p = OpenAsTheProgram(pty, TerminalGraphics::Sixel);
  DrawSomePlot();
  p->Poll();
  const std::string first = pty.Take();
  // Then the screen is drawn 773 x 580, from pixel 113 (column 12, 3
  // pixels into it), in 78 whole cells across and 29 down
  EXPECT_TRUE(Has(first, "\033[1;12H\033P0;1;0q\"1;1;780;580#")) << first.substr(0, 200);
  EXPECT_EQ(CountOf(first, "\033P"), 1);

  // When one pixel changes, one cell's image is sent at that cell, its
  // height the cell's own
  GfxPixel(255, 105, 14);  // image pixel 3 + 255 * 773 / 640 = 311 across, 105 * 580 / 480 = 126 down
  p->Poll();
  const std::string blink = pty.Take();
  EXPECT_TRUE(Has(blink, "\033[7;43H\033P0;1;0q\"1;1;10;20#")) << blink.substr(0, 60);
  EXPECT_EQ(CountOf(blink, "\033P"), 1);

  // When the window grows to 120 x 40, the image is fitted again: 1040 x 780 from column 9
  pty.Resize(120, 40);
  p->Poll();
  const std::string resized = pty.Take();
  EXPECT_TRUE(Has(resized, "\033[1;9H\033P0;1;0q\"1;1;1040;780#")) << resized.substr(0, 200);
}

TEST_F(TerminalTest, AShrunkImageSendsAChangedTextWholeAndABlinkAlone) {
  // Given an 80 x 25 terminal of 7 x 14 pixel cells: the screen at 0.7,
  // 448 x 336, its texts drawn by their own glyphs six pixels apart
  Pty pty(80, 25);
  TerminalSetup setup;
  setup.in_fd = setup.out_fd = pty.slave();
  setup.graphics = TerminalGraphics::Sixel;
  setup.cell_w = 7;
  setup.cell_h = 14;
  TerminalPresenter p(setup);
  std::string why;
  ASSERT_TRUE(p.Open(why)) << why;
  DrawSomePlot();
  GfxColor(10);
  GfxTextAt(120, 467, "Enter a value: ");
  p.Poll();
  pty.Take();
  // When a digit is typed after the prompt
  GfxTextAt(240, 467, "7");
  p.Poll();
  const std::string typed = pty.Take();
  // Then one image goes out, as wide as the whole line's glyphs (16 x 6
  // pixels spread from the line's centre), not the digit's cell alone
  ASSERT_EQ(CountOf(typed, "\033P"), 1) << typed.substr(0, 80);
  const size_t at = typed.find("\"1;1;");
  ASSERT_NE(at, std::string::npos);
  EXPECT_GE(std::atoi(typed.c_str() + at + 5), 16 * 6) << typed.substr(at, 20);
  // When the cursor blinks beside it (a stroke, no text), its cells alone go out
  GfxLine(300, 475, 307, 475);
  p.Poll();
  const std::string blink = pty.Take();
  ASSERT_EQ(CountOf(blink, "\033P"), 1);
  EXPECT_TRUE(Has(blink, "\"1;1;7;14#") || Has(blink, "\"1;1;14;14#")) << blink.substr(0, 40);
}

TEST_F(TerminalTest, KittyImagesFillTheWindowAtTheirOwnPixelsAndAreEditedByCells) {
  Pty pty(100, 30);
  auto p = OpenAsTheProgram(pty, TerminalGraphics::Kitty);
  DrawSomePlot();
  p->Poll();
  const std::string first = pty.Take();
  // 800 x 600 from column 11: the whole height, no row kept
  EXPECT_TRUE(Has(first, "\033[1;11H\033_Ga=T,i=4242,f=24,o=z,s=800,v=600,C=1,q=2")) << first.substr(0, 200);
  GfxPixel(20, 21, 14);  // image pixel 25 across, 26 down: cell 2, row 1
  p->Poll();
  const std::string blink = pty.Take();
  EXPECT_TRUE(Has(blink, "\033_Ga=f,r=1,i=4242,x=20,y=20,s=10,v=20,")) << blink.substr(0, 80);
  EXPECT_FALSE(Has(blink, "a=T"));
}

TEST_F(TerminalTest, SymbolsAreBrailleWithTheTextsAsTextAndABlinkSendsOneCell) {
  Pty pty(80, 25);
  auto p = OpenAsTheProgram(pty, TerminalGraphics::Symbols);
  EXPECT_EQ(p->symbols(), SymbolSet::Braille);
  DrawSomePlot();
  GfxColor(10);
  GfxTextAt(120, 467, "Accept fit? ");
  p->Poll();
  const std::string first = pty.Take();
  EXPECT_TRUE(Has(first, "\u2847")) << first;  // the frame's left edge: dots 1, 2, 3 and 7
  EXPECT_TRUE(Has(first, "Accept fit?")) << first;
  GfxPixel(20, 20, 14);
  p->Poll();
  const std::string blink = pty.Take();
  EXPECT_FALSE(blink.empty());
  EXPECT_LT(blink.size(), 64u) << blink;
}

// chafa, which encodes iTerm2 images, is opened when they are chosen;
// where it cannot be, the plot is drawn in symbols instead.
TEST_F(TerminalTest, ITerm2ImagesAreEncodedByChafaAndWithoutItThePlotIsDrawnInSymbols) {
  struct Case {
    const char* library;  // CHIFIT_CHAFA_LIBRARY, or none
    TerminalGraphics drawn;
  };
  const Case cases[] = {
      {nullptr, TerminalGraphics::Iterm},
      {"libchifit-no-such-chafa.so.0", TerminalGraphics::Symbols},
      {nullptr, TerminalGraphics::Iterm},
  };
  for (const Case& c : cases) {
    if (c.library != nullptr) {
      setenv("CHIFIT_CHAFA_LIBRARY", c.library, 1);
    } else {
      unsetenv("CHIFIT_CHAFA_LIBRARY");
    }
    Pty pty(80, 25);
    auto p = OpenAsTheProgram(pty, TerminalGraphics::Iterm);
    EXPECT_EQ(p->graphics(), c.drawn) << (c.library ? c.library : "chafa");
    DrawSomePlot();
    p->Poll();
    const std::string first = pty.Take();
    const bool image = c.drawn == TerminalGraphics::Iterm;
    EXPECT_EQ(Has(first, "\033]1337;File=inline=1;width="), image) << first.substr(0, 200);
    EXPECT_EQ(Has(first, "\u2847"), !image) << first.substr(0, 200);  // the frame's left edge in braille
  }
}

TEST_F(TerminalTest, SixelIsChosenWhenTheTerminalSaysItDrawsThem) {
  // Given a terminal that answers: cells of 9 x 18 pixels, sixel graphics (4)
  Pty pty(100, 30);
  pty.AnswerWith("\033[6;18;9t\033[?62;4;22c");
  TerminalSetup setup;
  setup.in_fd = setup.out_fd = pty.slave();
  TerminalPresenter p(setup);
  std::string why;
  ASSERT_TRUE(p.Open(why)) << why;
  EXPECT_EQ(p.graphics(), TerminalGraphics::Sixel);
  // and its answer is not taken for keys
  p.Poll();
  EXPECT_FALSE(KeyBufferNotEmpty());
}

TEST_F(TerminalTest, KeysTypedWhileTheTerminalIsAskedAreKept) {
  // Given keys typed before and among the terminal's answers
  Pty pty(100, 30);
  pty.AnswerWith("1\033[6;18;9t\033[A\033[?62;4;22c\r");
  TerminalSetup setup;
  setup.in_fd = setup.out_fd = pty.slave();
  TerminalPresenter p(setup);
  std::string why;
  ASSERT_TRUE(p.Open(why)) << why;
  // Then they arrive in order, the arrow key decoded; the answers are no keys
  std::vector<int> got;
  for (int i = 0; i < 100 && got.size() < 4; ++i) {
    p.Poll();
    for (int b : QueuedBytes()) got.push_back(b);
  }
  EXPECT_EQ(got, (std::vector<int>{'1', 0, 72, 13}));
}

TEST_F(TerminalTest, AReplysPiecesThatCameWhileTheProgramWasBusyStayOneReply) {
  // Given the first piece of the terminal's name read, the rest typed at
  // once; then the program, either busy for 400 ms (not reading), or
  // waiting 400 ms for keys with none coming before the rest
  struct Case {
    const char* name;
    bool waits;
    std::vector<int> keys;  // what the rest gives, before the end mark
  };
  const Case cases[] = {
      {"busy: the rest continues the reply", false, {}},
      {"waiting: the reply is dropped after 250 ms, the rest read afresh", true,
       {'r', 'm', '(', '3', '7', '9', ')', 27, '\\'}},
  };
  for (const Case& c : cases) {
    Pty pty(100, 30);
    auto p = OpenOn(pty);
    KeyClear();
    pty.Type("\033P>|xTe");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    p->Poll();
    if (c.waits) {
      p->Pause(400);
      pty.Type("rm(379)\033\\");
    } else {
      pty.Type("rm(379)\033\\");
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    // Then the rest is a key or not as the program's waiting says, never
    // as the time it was read
    pty.Type("~");
    std::vector<int> got;
    for (int i = 0; i < 200 && (got.empty() || got.back() != '~'); ++i) {
      p->Poll();
      for (int b : QueuedBytes()) got.push_back(b);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(got.empty()) << c.name;
    EXPECT_EQ(got.back(), '~') << c.name;
    got.pop_back();
    EXPECT_EQ(got, c.keys) << c.name;
  }
}

TEST_F(TerminalTest, BlockSymbolsAreChosenInsideTmuxAndWhenSixelIsNotOffered) {
  {
    Pty pty(100, 30);
    pty.AnswerWith("\033[?62;22c");
    TerminalSetup setup;
    setup.in_fd = setup.out_fd = pty.slave();
    TerminalPresenter p(setup);
    std::string why;
    ASSERT_TRUE(p.Open(why)) << why;
    EXPECT_EQ(p.graphics(), TerminalGraphics::Symbols);
  }
  {
    setenv("TMUX", "/tmp/tmux-0/default,1,0", 1);
    Pty pty(100, 30);
    TerminalSetup setup;
    setup.in_fd = setup.out_fd = pty.slave();
    TerminalPresenter p(setup);
    std::string why;
    ASSERT_TRUE(p.Open(why)) << why;
    EXPECT_EQ(p.graphics(), TerminalGraphics::Symbols);
    EXPECT_EQ(pty.Take().find("\033[c"), std::string::npos) << "tmux is not asked";
  }
}

// ---- giving the terminal back ----

TEST_F(TerminalTest, CloseRestoresTheModesItFound) {
  Pty pty(100, 30);
  struct termios before {};
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  auto p = OpenOn(pty);
  struct termios during {};
  tcgetattr(pty.slave(), &during);
  EXPECT_FALSE(during.c_lflag & ECHO);
  EXPECT_FALSE(during.c_lflag & ICANON);
  p->Close();
  struct termios after {};
  tcgetattr(pty.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  // and the alternate screen is left
  EXPECT_TRUE(Has(pty.Take(), "\033[?1049l"));
}

TEST_F(TerminalTest, AnOpenFailsWithAReasonForAnUnknownTerminalType) {
  setenv("TERM", "no-such-terminal-type", 1);
  Pty pty(100, 30);
  TerminalSetup setup;
  setup.in_fd = setup.out_fd = pty.slave();
  setup.graphics = TerminalGraphics::Symbols;
  TerminalPresenter p(setup);
  std::string why;
  EXPECT_FALSE(p.Open(why));
  EXPECT_EQ(why, "the terminal type \"no-such-terminal-type\" is not known");
  struct termios after {};
  tcgetattr(pty.slave(), &after);
  EXPECT_TRUE(after.c_lflag & ECHO);
}

TEST_F(TerminalTest, AnOpenFailsWithAReasonForATerminalThatCannotMoveTheCursor) {
  // Given TERM=dumb, whose entry has no cursor addressing
  setenv("TERM", "dumb", 1);
  Pty pty(100, 30);
  TerminalSetup setup;
  setup.in_fd = setup.out_fd = pty.slave();
  TerminalPresenter p(setup);
  // When the presenter is opened
  std::string why;
  // Then it refuses, naming the missing capability, and has written nothing
  EXPECT_FALSE(p.Open(why));
  EXPECT_EQ(why, "the terminal type \"dumb\" cannot move the cursor (no \"cup\" capability)");
  EXPECT_EQ(pty.Take(), "");
  struct termios after {};
  tcgetattr(pty.slave(), &after);
  EXPECT_TRUE(after.c_lflag & ECHO);
  EXPECT_TRUE(after.c_lflag & ICANON);
}

TEST_F(TerminalTest, MakeTerminalPresenterRefusesWhenNotOnATerminal) {
  // ctest runs the tests with output to a pipe or file
  if (isatty(0) && isatty(1)) GTEST_SKIP() << "run on a terminal";
  std::string why;
  EXPECT_EQ(MakeTerminalPresenter(why), nullptr);
  EXPECT_EQ(why, "standard input and output are not a terminal");
}

TEST_F(TerminalTest, EndingSignalsRestoreTheTerminalAndEndTheProgram) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT}) {
    // Given a program that has the terminal
    Pty pty(100, 30);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TerminalSetup setup;
      setup.in_fd = setup.out_fd = pty.slave();
      setup.graphics = TerminalGraphics::Symbols;
      TerminalPresenter p(setup);
      std::string why;
      if (!p.Open(why)) _exit(90);
      // No core files.
      struct rlimit no_core {0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      p.Poll();
      // When the signal comes
      raise(sig);
      _exit(91);  // never reached: the signal ends the program
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Then the program ends by that signal, with echo and line editing back
    EXPECT_TRUE(WIFSIGNALED(status)) << "signal " << sig << " status " << status;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), sig);
    }
    struct termios after {};
    tcgetattr(pty.slave(), &after);
    EXPECT_TRUE(after.c_lflag & ECHO) << "signal " << sig;
    EXPECT_TRUE(after.c_lflag & ICANON) << "signal " << sig;
    EXPECT_TRUE(Has(pty.Take(), "\033[?1049l")) << "signal " << sig;
  }
}

}  // namespace

#endif  // CHIFIT_HAVE_TERMINAL
