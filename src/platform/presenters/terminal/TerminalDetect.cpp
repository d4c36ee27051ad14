/*
 * Picks how the terminal shows graphics in two steps around a probe whose answers come in as a
 * TerminalReport. ReadTerminalEnv takes a snapshot of the environment, and WhomToAsk turns it into
 * the target of the questions, or into no questions at all. GraphicsFor then weighs the answers
 * against that same snapshot and target, falling back to symbols. Apart from ReadTerminalEnv, the
 * functions work on their arguments alone and keep no state.
 */
#include "platform/presenters/terminal/TerminalDetect.h"

#include <cstdio>
#include <cstdlib>

namespace {

// rfind from position 0 can match only at the start, so the rest of the string is not searched.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// tmux's version from TERM_PROGRAM_VERSION ("3.3a", "3.4", "next-3.5"):
// major * 100 + minor, 0 when unknown.
int TmuxVersion(const TerminalEnv& env) {
  if (env.term_program != "tmux") return 0;
  std::string v = env.term_program_version;
  if (StartsWith(v, "next-")) v = v.substr(5);
  int major = 0, minor = 0;
  // %d stops at the first non-digit, so "3.3a" gives 303 and "next-3.5" gives 305; a major number
  // alone keeps minor 0.
  if (std::sscanf(v.c_str(), "%d.%d", &major, &minor) < 1) return 0;
  return major * 100 + minor;
}

bool IsItermLike(const std::string& name) {
  return StartsWith(name, "iTerm") || StartsWith(name, "WezTerm") || StartsWith(name, "mintty");
}

}  // namespace

TerminalEnv ReadTerminalEnv() {
  TerminalEnv env;
  env.term = Env("TERM");
  env.term_program = Env("TERM_PROGRAM");
  env.term_program_version = Env("TERM_PROGRAM_VERSION");
  // Presence alone counts here: a TMUX or STY set to an empty string still reads as true.
  env.tmux = std::getenv("TMUX") != nullptr;
  env.screen = std::getenv("STY") != nullptr;
  return env;
}

bool ParseGraphicsChoice(const std::string& value, TerminalGraphics& graphics, SymbolSet& symbols) {
  struct Choice {
    const char* name;
    TerminalGraphics graphics;
    SymbolSet symbols;
  };
  static constexpr Choice kChoices[] = {
      {"sixel", TerminalGraphics::Sixel, SymbolSet::Auto},
      {"kitty", TerminalGraphics::Kitty, SymbolSet::Auto},
      {"iterm", TerminalGraphics::Iterm, SymbolSet::Auto},
      {"symbols", TerminalGraphics::Symbols, SymbolSet::Auto},
      {"braille", TerminalGraphics::Symbols, SymbolSet::Braille},
      {"blocks", TerminalGraphics::Symbols, SymbolSet::Quadrants},
      {"sextants", TerminalGraphics::Symbols, SymbolSet::Sextants},
  };
  // The match is exact and case-sensitive; without one, both outputs keep the caller's values.
  for (const Choice& c : kChoices) {
    if (value == c.name) {
      graphics = c.graphics;
      symbols = c.symbols;
      return true;
    }
  }
  return false;
}

bool PassthroughMatters(const TerminalEnv& env) {
  const int version = TmuxVersion(env);
  // An unknown version (0) gives false, in step with WhomToAsk, which then asks nobody whatever
  // the option says.
  return env.tmux && version > 0 && version < 304;
}

Ask WhomToAsk(const TerminalEnv& env, bool passthrough) {
  if (env.term.empty() || env.term == "dumb" || env.term == "linux") return Ask::Nobody;
  // A TERM of "screen..." can also be set inside tmux, so it means GNU screen only when TMUX is
  // unset.
  if (env.screen || (StartsWith(env.term, "screen") && !env.tmux)) return Ask::Nobody;
  if (env.tmux) {
    const int version = TmuxVersion(env);
    if (version >= 304) return Ask::Terminal;  // tmux answers for itself
    if (version > 0 && passthrough) return Ask::ThroughTmux;
    return Ask::Nobody;
  }
  return Ask::Terminal;
}

TerminalGraphics GraphicsFor(const TerminalEnv& env, Ask asked, const TerminalReport& report,
                             bool have_cell) {
  if (asked == Ask::Nobody || !report.answered || !have_cell) return TerminalGraphics::Symbols;
  const bool in_tmux = env.tmux || StartsWith(env.term, "tmux");
  // Kitty images do not pass through tmux: it would draw over them.
  if (report.kitty && !in_tmux) return TerminalGraphics::Kitty;
  // Inside tmux TERM_PROGRAM does not count, only the name that came with the answers.
  const bool iterm = IsItermLike(report.name) || (!in_tmux && IsItermLike(env.term_program));
  if (iterm && (asked == Ask::ThroughTmux || !in_tmux)) return TerminalGraphics::Iterm;
  if (report.sixel) return TerminalGraphics::Sixel;
  return TerminalGraphics::Symbols;
}

void CellSizeThroughTmux(const TerminalReport& report, int pane_w, int pane_h, int& w, int& h) {
  constexpr int kTmuxGuessW = 16, kTmuxGuessH = 32;
  if (BelievableCell(report.cell_w, report.cell_h)) {
    w = report.cell_w;
    h = report.cell_h;
  } else if (BelievableCell(pane_w, pane_h) && !(pane_w == kTmuxGuessW && pane_h == kTmuxGuessH)) {
    w = pane_w;
    h = pane_h;
  } else {
    w = h = 0;
  }
}

std::string ThroughTmux(const std::string& bytes) {
  std::string out = "\033Ptmux;";
  for (char c : bytes) {
    // A single ESC before a backslash in the payload would end the wrapper early.
    if (c == '\033') out += '\033';
    out += c;
  }
  return out + "\033\\";
}
