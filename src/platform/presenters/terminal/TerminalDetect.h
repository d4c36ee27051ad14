#pragma once
// Which graphics a terminal gets, decided from the environment and the
// terminal's answers (TerminalProbe.h), apart from any terminal.
//
//   kitty images    where the terminal answers the kitty graphics query
//                   (kitty, Ghostty, Konsole, WezTerm with kitty images on)
//   iTerm2 images   where TERM_PROGRAM or the terminal's name says iTerm2,
//                   WezTerm or mintty
//   sixel           where the device attributes say so (xterm -ti vt340,
//                   foot, mlterm, Windows Terminal, recent VTE, tmux 3.4+)
//   symbols         everywhere else: characters at the highest resolution
//
// Inside tmux: tmux 3.4 and later draw sixel images themselves, so tmux is
// asked; an older tmux passes images through to the terminal outside it
// when its option allow-passthrough is on, so that terminal is asked
// (through tmux); else symbols. GNU screen, the Linux console and dumb
// terminals get symbols and are not asked. CHIFIT_GRAPHICS overrides all
// of it.

#include <string>

#include "platform/presenters/terminal/TerminalProbe.h"

enum class TerminalGraphics { Auto, Symbols, Sixel, Kitty, Iterm };
// The characters of the symbols: braille 2 x 4 dots a cell, quadrants
// 2 x 2, sextants 2 x 3 (where the font has them).
enum class SymbolSet { Auto, Braille, Quadrants, Sextants };

// What the environment says.
struct TerminalEnv {
  std::string term;                  // TERM
  std::string term_program;          // TERM_PROGRAM
  std::string term_program_version;  // TERM_PROGRAM_VERSION
  bool tmux = false;                 // TMUX is set: inside tmux
  bool screen = false;               // STY is set: inside GNU screen
};
TerminalEnv ReadTerminalEnv();

// CHIFIT_GRAPHICS: sixel, kitty, iterm, symbols (the characters' default
// set), braille, blocks (quadrants), sextants. False for an empty
// or unknown value.
bool ParseGraphicsChoice(const std::string& value, TerminalGraphics& graphics, SymbolSet& symbols);

enum class Ask {
  Nobody,       // symbols, without a question
  Terminal,     // the terminal itself
  ThroughTmux,  // the terminal outside tmux, through tmux's passthrough
};
// Whom the start-up questions go to. passthrough: tmux's allow-passthrough
// is on (only looked at inside a tmux older than 3.4).
Ask WhomToAsk(const TerminalEnv& env, bool passthrough);
// True inside a tmux that is not known to draw sixel images itself, where
// the passthrough option decides.
bool PassthroughMatters(const TerminalEnv& env);

// The graphics for the answers; have_cell: the cell size in pixels is known.
TerminalGraphics GraphicsFor(const TerminalEnv& env, Ask asked, const TerminalReport& report,
                             bool have_cell);

// A cell's size in pixels through tmux's passthrough: the terminal's own
// answer; else the pane's (tmux takes it from the terminal outside) unless
// it is tmux's stand-in of 16 x 32 for a terminal that does not say; 0 x 0
// when not known.
void CellSizeThroughTmux(const TerminalReport& report, int pane_w, int pane_h, int& w, int& h);

// Wraps a sequence for tmux's passthrough: ESC P tmux; ..., every ESC doubled, ESC \.
std::string ThroughTmux(const std::string& bytes);
