#pragma once
// Asking the terminal about itself at start-up, and reading its answers.
//
// The presenter writes a few queries and reads what comes back for a
// moment. The answers are parsed here, apart from any terminal, so that
// every form is tested: the device attributes (ESC [ ? 62;4;22 c, where 4
// says the terminal draws sixel images), the cell and text area sizes in
// pixels (ESC [ 6;h;w t and ESC [ 4;h;w t), the terminal's name and
// version (ESC P >| name ESC \) and the answer to a kitty graphics query
// (ESC _ G i=..;OK ESC \). Everything else that arrived meanwhile is what
// the user typed, and is kept in order so that no key is lost.
//
// Every terminal answers the device attributes, and answers in order, so
// the queries end with that one and its answer ends the wait.

#include <termios.h>

#include <string>
#include <string_view>

// The sizes a real terminal can have: a cell of 2 to 512 pixels each way,
// a text area of at most 65535 pixels each way (the most the kernel's
// window size holds). A reply beyond them is not believed: the size is
// taken as not said.
inline constexpr int kMinCellPx = 2;
inline constexpr int kMaxCellPx = 512;
inline constexpr int kMaxAreaPx = 65535;
inline bool BelievableCell(int w, int h) {
  return w >= kMinCellPx && w <= kMaxCellPx && h >= kMinCellPx && h <= kMaxCellPx;
}

struct TerminalReport {
  bool answered = false;    // the device attributes came back
  bool sixel = false;       // it draws sixel images
  bool kitty = false;       // it answered the kitty graphics query with OK
  int cell_w = 0, cell_h = 0;  // a cell in pixels, 0 when not said
  int area_w = 0, area_h = 0;  // the text area in pixels, 0 when not said
  std::string name;         // the terminal's name and version ("XTerm(379)"), if said
  std::string typed;        // bytes that are no answer: keys typed meanwhile
};

// The kitty graphics query: a one-pixel image that is not kept, whose
// answer says whether the terminal has the protocol.
inline constexpr char kKittyQuery[] = "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\";
// The text area and cell size in pixels, the name and version, then the
// device attributes that end the wait.
inline constexpr char kSizeQueries[] = "\033[14t\033[16t";
inline constexpr char kNameQuery[] = "\033[>0q";
inline constexpr char kAttributesQuery[] = "\033[c";

// Reads every answer in what the terminal sent.
TerminalReport ParseTerminalReplies(std::string_view got);
// True once the device attributes have come back.
bool RepliesComplete(std::string_view got);

// Writes all n bytes to fd, waiting where the terminal is slow; false
// when it is gone.
bool WriteAll(int fd, const char* data, size_t n);

// How long the start-up questions wait for the answers: CHIFIT_QUERY_MS
// (a whole number of milliseconds, 0 to 10000) for a slow link, else 300.
inline constexpr int kQueryWaitMs = 300;
inline constexpr int kMaxQueryWaitMs = 10000;
int QueryWaitMs(const char* setting);

// Writes the queries and reads for at most timeout_ms (less when the
// answers are complete) in non-canonical mode, then sets tty back.
TerminalReport AskTerminal(int in_fd, int out_fd, const struct termios& tty, const std::string& queries,
                           int timeout_ms);
