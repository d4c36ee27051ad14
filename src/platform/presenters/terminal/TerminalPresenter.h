#pragma once
// The terminal presenter: chifit in an ordinary terminal (xterm, GNOME
// Terminal, Konsole, kitty, WezTerm, foot, tmux, over ssh).
//
// ncurses drives the terminal and decodes its keys. Text mode shows the 80
// x 25 text screen at the terminal's top left in the terminal's 16
// colours, with the cursor where the text screen has it; only cells that
// changed are sent. Graphics mode shows the graphics screen as a sixel,
// kitty or iTerm2 image where the terminal has one of those
// (TerminalDetect.h), as large as the window allows, centred; else as
// colour symbols filling the terminal, with the screen's texts as terminal
// text (TerminalSymbols.h). Unchanged frames are not sent again and a
// small change sends only the cells it touches.
//
// The terminal is given back as it was found on every way out: Close
// (normal end, fatal error, any exit status), a return from main (atexit),
// and the signals that end a program (TerminalRestore.h). The start-up
// questions to the terminal are in TerminalProbe.h, the keys in
// TerminalKeys.h, the placement of images in TerminalPlacement.cpp.
//
// A terminal smaller than 80 x 25 shows a message instead of the screens
// and drops typed keys until it is made larger.

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Presenter.h"
#include "platform/presenters/terminal/TerminalBlocks.h"
#include "platform/presenters/terminal/TerminalDetect.h"
#include "platform/presenters/terminal/TerminalGlyphs.h"
#include "platform/presenters/terminal/TerminalImages.h"
#include "platform/presenters/terminal/TerminalKeys.h"
#include "platform/presenters/terminal/TerminalReplies.h"

// The id of the one kitty image the presenter keeps on the terminal.
inline constexpr uint32_t kKittyImageId = 4242;

// How an image is sized: as large as the window allows, aspect kept,
// centred (Fit); or at a whole multiple of the screen's pixels (else
// shrunk), at the top left (Whole).
enum class ImageScale { Auto, Fit, Whole };

// Where and how the presenter runs. The defaults are the program's own:
// standard input and output, the graphics the terminal offers.
struct TerminalSetup {
  int in_fd = 0;   // keys come from here (a terminal)
  int out_fd = 1;  // output goes here (the same terminal)
  // Auto: the environment variable CHIFIT_GRAPHICS when set, else what
  // the terminal reports (TerminalDetect.h).
  TerminalGraphics graphics = TerminalGraphics::Auto;
  // Auto: CHIFIT_GRAPHICS's set when it names one, else braille.
  SymbolSet symbols = SymbolSet::Auto;
  // Auto: CHIFIT_IMAGE_SCALE=whole for Whole, else Fit.
  ImageScale image_scale = ImageScale::Auto;
  int cell_w = 0, cell_h = 0;  // a cell's pixels; 0: ask the terminal
};

class TerminalPresenter : public Presenter {
 public:
  explicit TerminalPresenter(const TerminalSetup& setup);
  ~TerminalPresenter() override;
  TerminalPresenter(const TerminalPresenter&) = delete;
  TerminalPresenter& operator=(const TerminalPresenter&) = delete;

  bool Open(std::string& why) override;
  void WaitForKey() override;
  void Poll() override;
  void Pause(int delay_ms) override;
  void Beep() override;
  int64_t NowMs() override;
  void Close() override;

  // The graphics chosen at Open.
  TerminalGraphics graphics() const { return graphics_; }
  SymbolSet symbols() const { return symbols_; }
  bool passthrough() const { return passthrough_; }

 private:
  enum class Shown { Nothing, Text, Graphics, TooSmall };

  // The steps of Open.
  bool CanOpen(const char*& term, std::string& why);
  bool StartCurses(const char* term, std::string& why);
  std::string RestoreBytes() const;
  void ChooseGraphics();
  void ReadCellSize();
  bool ReadInput(int timeout_ms);
  void HandleKey(bool is_code, uint32_t value);
  void HandleKeys(const std::vector<HostKey>& keys);
  void Show();
  void ShowText();
  void ShowSymbols();
  void ShowImage();
  void ShowWholeFactorImage();
  void ShowFittedImage();
  std::string EncodeCells(const CellRect& rect);
  void PrepareTexts();
  const ShownFrame& ChangesOfTexts(const std::vector<TextRun>& before);
  void WriteImage(const std::string& bytes);
  std::string ImageCursor(int row, int col) const;
  void ShowTooSmall();
  void ClearTerminal();
  void PutCell(int row, int col, char32_t ch, int fg, int bg);
  short PairOf(int fg, int bg, unsigned& attrs);
  void WriteRaw(const std::string& bytes);
  std::string CursorTo(int row, int col) const;
  void Refresh();

  TerminalSetup setup_;
  bool open_ = false;
  bool utf8_ = false;
  TerminalGraphics graphics_ = TerminalGraphics::Symbols;
  SymbolSet symbols_ = SymbolSet::Braille;
  ImageScale image_scale_ = ImageScale::Fit;
  bool passthrough_ = false;  // images go through tmux to the terminal outside
  int pane_col_ = 0, pane_row_ = 0;  // the pane's place on the terminal outside
  int cell_w_ = 0, cell_h_ = 0;
  struct termios saved_tty_ {};
  void* screen_ = nullptr;  // the curses SCREEN
  void* in_file_ = nullptr;
  void* out_file_ = nullptr;
  int64_t start_ms_ = 0;
  std::string typed_ahead_;  // keys typed while the terminal was asked
  ReplyFilter replies_;      // drops the terminal's replies among the keys
  int64_t waited_ms_ = 0;    // the filter's clock: time spent waiting for input

  // Colours.
  int colors_ = 0;
  int color_pairs_ = 0;
  short pair_of_[16][16] = {};
  short next_pair_ = 1;

  // What the terminal shows now.
  Shown shown_ = Shown::Nothing;
  int shown_cols_ = 0, shown_lines_ = 0;
  uint64_t text_gen_ = 0;
  bool text_valid_ = false;
  uint8_t text_ch_[kTextRows][kTextCols] = {};
  uint8_t text_attr_[kTextRows][kTextCols] = {};
  int cursor_x_ = -1, cursor_y_ = -1;
  uint64_t gfx_gen_ = 0;
  bool gfx_valid_ = false;
  std::vector<BlockCell> blocks_, blocks_shown_;
  ShownFrame frame_, frame_sent_;
  ImageLayout layout_;
  // An image smaller than the screen: the frame without its texts, and
  // the texts' characters drawn by their own glyphs (TerminalGlyphs.h).
  ShownFrame picture_, marked_;
  std::vector<TextRun> runs_;
  std::vector<ScaledGlyph> glyphs_;
  std::unique_ptr<SixelEncoder> sixel_;
  std::unique_ptr<ItermEncoder> iterm_;
  bool kitty_placed_ = false;
};
