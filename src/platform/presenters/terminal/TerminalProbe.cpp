/*
 * Sends the start-up queries to the terminal and sorts the bytes that come back into answers and
 * typed keys. AskTerminal changes the tty modes, writes the queries and gathers bytes until
 * RepliesComplete finds the device attributes or the time is up. It then puts the modes back and
 * hands the whole buffer to ParseTerminalReplies. Both readers rest on ParseOne, which returns an
 * answer's length, or 0 with the report untouched.
 */
#include "platform/presenters/terminal/TerminalProbe.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Numbers separated by ';' from `at` up to a final byte in '@'..'~';
// the index of the final byte, or npos when the sequence is not whole or
// holds anything else.
size_t ParamsEnd(std::string_view s, size_t at) {
  while (at < s.size() && (IsDigit(s[at]) || s[at] == ';')) ++at;
  if (at >= s.size() || s[at] < '@' || s[at] > '~') return std::string_view::npos;
  return at;
}

// The numbers of "a;b;c".
std::vector<int> Numbers(std::string_view s) {
  // An empty field counts as 0, so "4;;7" gives 4, 0, 7 and an empty string gives a single 0.
  std::vector<int> out;
  int v = 0;
  bool any = false;
  for (char c : s) {
    if (IsDigit(c)) {
      v = v * 10 + (c - '0');
      // The cap keeps a long run of digits from overflowing int, and still lies above kMaxAreaPx,
      // so a capped size is not believed.
      if (v > 1000000) v = 1000000;
      any = true;
    } else {
      out.push_back(any ? v : 0);
      v = 0;
      any = false;
    }
  }
  out.push_back(any ? v : 0);
  return out;
}

// The string terminator ESC \ (or BEL) from `at`; npos when none.
size_t StringEnd(std::string_view s, size_t at, size_t& after) {
  for (size_t i = at; i < s.size(); ++i) {
    if (s[i] == '\a') {
      after = i + 1;
      return i;
    }
    if (s[i] == '\033' && i + 1 < s.size() && s[i + 1] == '\\') {
      after = i + 2;
      return i;
    }
  }
  return std::string_view::npos;
}

// One answer at s[at] (an ESC); its length, or 0 when it is none.
size_t ParseOne(std::string_view s, size_t at, TerminalReport& report) {
  // The shortest test below needs the byte two past the ESC; an ESC with less after it is left to
  // the caller as typed.
  if (at + 2 >= s.size()) return 0;
  const char kind = s[at + 1];
  if (kind == '[' && s[at + 2] == '?') {  // device attributes
    const size_t end = ParamsEnd(s, at + 3);
    if (end == std::string_view::npos || s[end] != 'c') return 0;
    report.answered = true;
    for (int p : Numbers(s.substr(at + 3, end - at - 3))) {
      if (p == 4) report.sixel = true;
    }
    return end + 1 - at;
  }
  if (kind == '[' && IsDigit(s[at + 2])) {  // window reports
    const size_t end = ParamsEnd(s, at + 2);
    if (end == std::string_view::npos || s[end] != 't') return 0;
    const std::vector<int> n = Numbers(s.substr(at + 2, end - at - 2));
    // The height comes before the width: "6;16;8" is a cell 8 wide and 16 high. Other window
    // reports return 0 and so stay among the typed bytes.
    if (n.size() != 3 || (n[0] != 4 && n[0] != 6)) return 0;
    const bool believed = n[0] == 6 ? BelievableCell(n[2], n[1])
                                    : n[1] > 0 && n[2] > 0 && n[1] <= kMaxAreaPx && n[2] <= kMaxAreaPx;
    // A size that is not believed leaves the fields at 0, but its length is still returned so that
    // its bytes do not turn into keys.
    if (believed) {
      if (n[0] == 6) {
        report.cell_h = n[1];
        report.cell_w = n[2];
      } else {
        report.area_h = n[1];
        report.area_w = n[2];
      }
    }
    return end + 1 - at;
  }
  if (kind == 'P' && s.substr(at + 2, 2) == ">|") {  // name and version
    size_t after = 0;
    const size_t end = StringEnd(s, at + 4, after);
    if (end == std::string_view::npos) return 0;
    report.name = std::string(s.substr(at + 4, end - at - 4));
    return after - at;
  }
  if (kind == '_' && s[at + 2] == 'G') {  // kitty graphics
    size_t after = 0;
    const size_t end = StringEnd(s, at + 3, after);
    if (end == std::string_view::npos) return 0;
    const std::string_view body = s.substr(at + 3, end - at - 3);
    const size_t semi = body.find(';');
    // "i=31;OK" sets kitty; an answer with other text after the semicolon is consumed without
    // setting it.
    if (semi != std::string_view::npos && body.substr(semi + 1) == "OK") report.kitty = true;
    return after - at;
  }
  return 0;
}

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TerminalReport ParseTerminalReplies(std::string_view got) {
  TerminalReport report;
  for (size_t at = 0; at < got.size();) {
    // An answer cut off by the deadline gives 0 here, so its bytes go to typed one by one, ESC
    // included.
    const size_t n = got[at] == '\033' ? ParseOne(got, at, report) : 0;
    if (n > 0) {
      at += n;
    } else {
      report.typed += got[at++];
    }
  }
  return report;
}

int QueryWaitMs(const char* setting) {
  if (setting == nullptr || *setting == '\0') return kQueryWaitMs;
  long ms = 0;
  for (const char* c = setting; *c != '\0'; ++c) {
    if (!IsDigit(*c)) return kQueryWaitMs;
    ms = ms * 10 + (*c - '0');
    // Tested after each digit, so ms cannot overflow. "20000" gives the default of 300, not the
    // maximum, while "0" is accepted and means no wait.
    if (ms > kMaxQueryWaitMs) return kQueryWaitMs;
  }
  return static_cast<int>(ms);
}

bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, data, n);
    if (w > 0) {
      data += w;
      n -= static_cast<size_t>(w);
    } else if (w < 0 && (errno == EINTR || errno == EAGAIN)) {
      // A full non-blocking terminal is polled for up to 100 ms before the next try; an
      // interrupted write is retried at once.
      if (errno == EAGAIN) {
        struct pollfd p {fd, POLLOUT, 0};
        poll(&p, 1, 100);
      }
    } else {
      return false;
    }
  }
  return true;
}

// Scans from the start each time, since an answer split over two reads parses only once its last
// byte is there. The report is scratch and is thrown away.
bool RepliesComplete(std::string_view got) {
  TerminalReport report;
  for (size_t at = got.find('\033'); at != std::string_view::npos; at = got.find('\033', at + 1)) {
    if (ParseOne(got, at, report) > 0 && report.answered) return true;
  }
  return false;
}

TerminalReport AskTerminal(int in_fd, int out_fd, const struct termios& tty, const std::string& queries,
                           int timeout_ms) {
  struct termios raw = tty;
  // Without ICANON bytes arrive before Enter is pressed; without ECHO the answers are not printed
  // on the screen.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(in_fd, TCSANOW, &raw) != 0) return {};
  std::string got;
  if (WriteAll(out_fd, queries.data(), queries.size())) {
    const int64_t deadline = SteadyMs() + timeout_ms;
    while (!RepliesComplete(got)) {
      // Each poll gets only the time left, so keys typed meanwhile cannot stretch the wait past
      // timeout_ms.
      const int64_t left = deadline - SteadyMs();
      if (left <= 0) break;
      struct pollfd p {in_fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[256];
      const ssize_t n = read(in_fd, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
  }
  // Reached after a failed write too. TCSANOW leaves unread input in place, so a late answer can
  // still turn up among the keys.
  tcsetattr(in_fd, TCSANOW, &tty);
  return ParseTerminalReplies(got);
}
