// chifit in a real terminal: the binary runs with --display=terminal in a
// detached tmux session (a private tmux server), is typed at with
// send-keys and read with capture-pane. Every wait polls the pane with a
// bounded time.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/presenters/Presenters.h"
#include "support/Shell.h"

namespace {

namespace fs = std::filesystem;

// A private tmux server with one detached session of cols x rows running
// an interactive shell in a folder holding the example data files. The
// pane's terminal type is tmux's default ("screen", eight colours).
class TmuxSession {
 public:
  TmuxSession(int cols, int rows) {
    char tmpl[] = "/tmp/chifit-term-XXXXXX";
    dir_ = mkdtemp(tmpl) ? tmpl : "";
    socket_ = dir_ + "/tmux.socket";  // goes with the folder
    for (const auto& entry : fs::directory_iterator(fs::path(CHIFIT_SOURCE_DIR) / "examples")) {
      if (entry.path().extension() == ".DAT") fs::copy_file(entry.path(), fs::path(dir_) / entry.path().filename());
    }
    // No startup files, a plain prompt, a UTF-8 locale; Esc passed on at once.
    const std::string shell = "env -u TMUX LANG=C.UTF-8 LC_ALL=C.UTF-8 PS1='chifit-test$ ' bash --norc --noprofile -i";
    Tmux("-f /dev/null new-session -d -s main -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
         " -c " + ShellQuote(dir_) + " " + ShellQuote(shell));
    Tmux("set-option -g escape-time 0");
  }
  ~TmuxSession() {
    Tmux("kill-server");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string Tmux(const std::string& args) const {
    return RunShell("tmux -S " + ShellQuote(socket_) + " " + args + " 2>&1").out;
  }
  // Types text (literally) or named keys (Enter, C-c).
  void Type(const std::string& text) const { Tmux("send-keys -t main -l " + ShellQuote(text)); }
  void Press(const std::string& key) const { Tmux("send-keys -t main " + key); }
  std::string Screen() const { return Tmux("capture-pane -p -t main"); }
  const std::string& dir() const { return dir_; }

  // Waits up to timeout_s for the screen to satisfy the test; the last screen.
  bool WaitFor(const std::function<bool(const std::string&)>& test, std::string& screen,
               int timeout_s = 60) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    do {
      screen = Screen();
      if (test(screen)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }
  bool WaitForText(const std::string& text, std::string& screen, int timeout_s = 60) const {
    return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, screen,
                   timeout_s);
  }
  // Waits as WaitFor does for a screen that satisfies the test and then
  // stays the same for a quarter of a second: chifit has drawn it whole.
  // The cursor that blinks in a number field of the plot (an underscore
  // shown and blanked every 150 ms) is no change.
  bool WaitForStill(const std::function<bool(const std::string&)>& test, std::string& screen,
                    int timeout_s = 60) const {
    std::string last;
    auto since = std::chrono::steady_clock::now();
    const auto without_cursor = [](const std::string& s) {
      std::string out;
      for (const char c : s) {
        if (c == '\n')
          while (!out.empty() && out.back() == ' ') out.pop_back();  // (the pane's rows end at their last mark)
        out += c == '_' ? ' ' : c;
      }
      while (!out.empty() && out.back() == ' ') out.pop_back();
      return out;
    };
    return WaitFor(
        [&](const std::string& s) {
          const auto now = std::chrono::steady_clock::now();
          if (without_cursor(s) != last || !test(s)) {
            last = without_cursor(s);
            since = now;
            return false;
          }
          return now - since >= std::chrono::milliseconds(250);
        },
        screen, timeout_s);
  }

  // Starts chifit in the shell, which then shows its exit status (unless
  // it gives up the command line, as after Ctrl-C); chifit's process id
  // goes to chifit.pid. env: assignments for chifit's environment.
  void StartChifit(bool show_status = true, const std::string& env = "") const {
    Type("sh -c 'echo $$ > chifit.pid; exec " + (env.empty() ? "" : "env " + env + " ") +
         std::string(CHIFIT_BINARY) + " --display=terminal'" + (show_status ? "; echo STATUS=$?" : ""));
    Press("Enter");
  }
  pid_t ChifitPid() const {
    std::string text;
    for (int i = 0; i < 100 && text.empty(); ++i) {
      FILE* f = std::fopen((dir_ + "/chifit.pid").c_str(), "r");
      if (f) {
        char buf[32] = {};
        if (std::fgets(buf, sizeof buf, f)) text = buf;
        std::fclose(f);
      }
      if (text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return text.empty() ? -1 : static_cast<pid_t>(std::atoi(text.c_str()));
  }

 private:
  std::string socket_;
  std::string dir_;
};

bool HasBlockSymbols(const std::string& screen) {
  for (const char* s : {"\u2580", "\u2584", "\u258c", "\u2590", "\u2588", "\u2596", "\u2597",
                        "\u2598", "\u259d"}) {
    if (screen.find(s) != std::string::npos) return true;
  }
  return false;
}

// The shell's line with chifit's exit status ("STATUS=" and digits), and
// what follows it; empty while there is none.
std::string StatusLine(const std::string& screen) {
  for (size_t at = screen.rfind("\nSTATUS="); at != std::string::npos; at = screen.rfind("\nSTATUS=", at - 1)) {
    if (at + 8 < screen.size() && std::isdigit(static_cast<unsigned char>(screen[at + 8]))) return screen.substr(at + 1);
    if (at == 0) break;
  }
  return {};
}
bool StatusShown(const std::string& screen) { return !StatusLine(screen).empty(); }

// The catalog is drawn whole: its prompt, written last, is there (the
// title alone may stand over the rest of the screen before it).
bool CatalogDrawn(const std::string& screen) {
  return screen.find("Catalog of Functions") != std::string::npos && screen.find(" your choice:") != std::string::npos;
}

// The shell's prompt is on the last line shown.
bool PromptIsLast(const std::string& screen) {
  const size_t end = screen.find_last_not_of("\n ");
  if (end == std::string::npos) return false;
  const size_t start = screen.rfind('\n', end);
  return screen.substr(start == std::string::npos ? 0 : start + 1, end + 1) .find("chifit-test$") == 0;
}

TEST(TerminalRun, ChooserCatalogAndQuitInATmuxSession) {
  if (!TerminalPresenterBuilt()) GTEST_SKIP() << "chifit was built without the terminal display";
  ASSERT_EQ(std::system("tmux -V > /dev/null 2>&1"), 0) << "tmux is needed (scripts/install-deps)";
  // The PC's own screen size
  TmuxSession tmux(80, 25);
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("chifit-test$", screen)) << screen;
  // The plot in quadrant blocks, the characters this run has always read
  tmux.StartChifit(true, "CHIFIT_GRAPHICS=blocks");

  // The chooser lists the example files, numbered, and the keyboard entry
  ASSERT_TRUE(tmux.WaitForText("Enter number of data file to use:", screen)) << screen;
  EXPECT_EQ(screen.find("Files on this directory with extension \".DAT\" are:"), 0u) << screen;
  for (const char* name : {"WAVE.DAT", "SMOOTH.DAT", "PEAK.DAT", "DECAY.DAT"}) {
    EXPECT_NE(screen.find(name), std::string::npos) << name << "\n" << screen;
  }
  EXPECT_NE(screen.find(" . .  None of the above . . . ."), std::string::npos) << screen;
  // and the shell's command line is out of sight (the alternate screen)
  EXPECT_EQ(screen.find("chifit-test$"), std::string::npos) << screen;

  // A number and Enter reach the catalog of the file listed under it
  const size_t line = screen.find("\n                 1    ");
  ASSERT_NE(line, std::string::npos) << screen;
  const std::string first = screen.substr(line + 23, screen.find('\n', line + 1) - line - 23);
  tmux.Type("1");
  tmux.Press("Enter");
  ASSERT_TRUE(tmux.WaitFor(CatalogDrawn, screen)) << screen;
  EXPECT_NE(screen.find("Source file: " + first), std::string::npos) << screen;
  EXPECT_NE(screen.find("        Powerseries   y = a0 + a1*x/len"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" your choice:"), std::string::npos) << screen;

  // A Powerseries of 3 terms with the x range as it is
  tmux.Type("p");
  ASSERT_TRUE(tmux.WaitForText("equivalent to:", screen)) << screen;
  tmux.Press("Enter");
  tmux.Press("Enter");
  ASSERT_TRUE(tmux.WaitForText(" Number of terms:", screen)) << screen;
  tmux.Type("3");
  tmux.Press("Enter");
  // The fit is drawn in block symbols, its verdict line legible as text;
  // it is accepted, and the end menu follows
  ASSERT_TRUE(tmux.WaitForText("Accept fit?", screen)) << screen;
  std::printf("The plot as block symbols:\n%s\n", screen.c_str());
  EXPECT_TRUE(HasBlockSymbols(screen)) << screen;
  EXPECT_NE(screen.find("Chisq = "), std::string::npos) << screen;
  EXPECT_NE(screen.find("Powerseries, 3 terms"), std::string::npos) << screen;
  tmux.Type("y");
  // The results, a page at a time, then the end menu
  const auto page_or_menu = [](const std::string& s) {
    return s.find("Quit program") != std::string::npos || s.find("hit <CR> for more") != std::string::npos;
  };
  for (int page = 0; page < 20; ++page) {
    // (a page half drawn over the one before still shows that one's prompt)
    ASSERT_TRUE(tmux.WaitForStill(page_or_menu, screen)) << screen;
    if (screen.find("Quit program") != std::string::npos) break;
    const std::string before = screen;
    tmux.Press("Enter");
    ASSERT_TRUE(tmux.WaitFor([&](const std::string& s) { return s != before; }, screen)) << screen;
  }
  ASSERT_TRUE(tmux.WaitForText("Quit program", screen)) << screen;

  // Quit, no printed record: the shell's prompt is back and the status is 0
  tmux.Type("q");
  ASSERT_TRUE(tmux.WaitForText("Do you want a printed record of your last fit?", screen)) << screen;
  tmux.Type("n");
  ASSERT_TRUE(tmux.WaitFor(StatusShown, screen)) << screen;
  const std::string after = StatusLine(screen);
  EXPECT_EQ(after.substr(0, 9), "STATUS=0\n") << screen;
  EXPECT_NE(after.find("chifit-test$"), std::string::npos) << screen;
  // The command line typed before chifit is back in view
  EXPECT_EQ(screen.find("chifit-test$ sh -c 'echo $$ > chifit.pid; exec "), 0u) << screen;
}

// The screen's rows, as capture-pane gives them.
std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  size_t start = 0;
  while (start <= screen.size()) {
    size_t end = screen.find('\n', start);
    if (end == std::string::npos) end = screen.size();
    rows.push_back(screen.substr(start, end - start));
    start = end + 1;
  }
  return rows;
}

// The characters of a row (UTF-8 decoded).
std::u32string Chars(const std::string& row) {
  std::u32string out;
  for (size_t i = 0; i < row.size();) {
    const auto b = static_cast<unsigned char>(row[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n && i + k < row.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(row[i + k]) & 0x3F);
    out += c;
    i += static_cast<size_t>(n);
  }
  return out;
}

bool IsPictureChar(char32_t c) { return (c >= 0x2800 && c <= 0x28FF) || (c >= 0x2580 && c <= 0x259F); }

// Starts chifit (braille, the default here) and fits the example file with
// the catalog keys; the plot as the pane shows it.
std::string PlotInTmux(TmuxSession& tmux, const std::string& file, const std::vector<std::string>& keys) {
  std::string screen;
  EXPECT_TRUE(tmux.WaitForText("chifit-test$", screen)) << screen;
  tmux.StartChifit();
  EXPECT_TRUE(tmux.WaitForText("Enter number of data file to use:", screen)) << screen;
  // The file's number in the chooser's list
  const size_t at = screen.find(file);
  EXPECT_NE(at, std::string::npos) << screen;
  const size_t line = screen.rfind('\n', at) + 1;
  tmux.Type(std::to_string(std::atoi(screen.c_str() + line)));
  tmux.Press("Enter");
  EXPECT_TRUE(tmux.WaitFor(CatalogDrawn, screen)) << screen;
  for (const std::string& k : keys) {
    if (k == "Enter") {
      tmux.Press("Enter");
    } else {
      tmux.Type(k);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  // The plot once chifit has drawn it whole: its prompt is there and the
  // pane has stopped changing
  EXPECT_TRUE(tmux.WaitForStill([](const std::string& s) {
    return s.find("Accept fit?") != std::string::npos || s.find("Press any key to continue") != std::string::npos;
  }, screen)) << screen;
  return screen;
}

TEST(TerminalRun, ThePlotInBrailleKeepsItsLabelsWholeOnFreeCells) {
  if (!TerminalPresenterBuilt()) GTEST_SKIP() << "chifit was built without the terminal display";
  ASSERT_EQ(std::system("tmux -V > /dev/null 2>&1"), 0) << "tmux is needed (scripts/install-deps)";
  for (const auto& [cols, rows] : {std::pair{80, 25}, std::pair{120, 40}}) {
    const std::string size = std::to_string(cols) + "x" + std::to_string(rows);
    TmuxSession tmux(cols, rows);
    const std::string screen = PlotInTmux(tmux, "WAVE.DAT", {"p", "Enter", "Enter", "3", "Enter"});
    std::printf("The plot in braille, %s:\n%s\n", size.c_str(), screen.c_str());
    const std::vector<std::string> lines = Rows(screen);
    // The picture is braille: the frame's left edge is a column of dots
    int edge_rows = 0;
    for (const std::string& l : lines) edge_rows += l.find("\u2847") != std::string::npos || l.find("\u28b8") != std::string::npos;
    EXPECT_GE(edge_rows, rows * 3 / 4) << size;
    // Every label is whole text: the x labels together on one row, the
    // verdict with its prompt on one, the title and the y labels
    int x_row = -1, verdict_row = -1, title_row = -1;
    for (size_t r = 0; r < lines.size(); ++r) {
      const std::string& l = lines[r];
      size_t at = 0;
      bool all = true;
      for (const char* label : {"0.000", "2.000", "4.000", "6.000", "8.000", "10.00"}) {
        at = l.find(label, at);
        if (at == std::string::npos) {
          all = false;
          break;
        }
      }
      if (all) x_row = static_cast<int>(r);
      if (l.find("Chisq = 7495. for 38 degrees of freedom.   Accept fit?") != std::string::npos) verdict_row = static_cast<int>(r);
      if (l.find("Powerseries, 3 terms") != std::string::npos) title_row = static_cast<int>(r);
    }
    EXPECT_GE(x_row, 0) << size;
    EXPECT_EQ(verdict_row, rows - 1) << size;
    EXPECT_GE(title_row, 0) << size;
    EXPECT_NE(title_row, x_row) << size;
    for (const char* label : {"3.000", "1.500", "-1.50", "-3.00", "WAVE.DAT"}) {
      EXPECT_NE(screen.find(label), std::string::npos) << label << " " << size;
    }
    // and no dot or block is left of their glyphs: the verdict's row holds
    // nothing else, and each x label stands between blanks
    if (verdict_row >= 0) {
      for (char32_t c : Chars(lines[static_cast<size_t>(verdict_row)])) EXPECT_FALSE(IsPictureChar(c)) << size;
    }
    if (x_row >= 0) {
      const std::u32string chars = Chars(lines[static_cast<size_t>(x_row)]);
      const std::u32string row(chars.begin(), chars.end());
      for (const std::u32string label : {U"0.000", U"2.000", U"4.000", U"6.000", U"8.000", U"10.00"}) {
        const size_t at = row.find(label);
        ASSERT_NE(at, std::u32string::npos) << size;
        EXPECT_TRUE(at == 0 || row[at - 1] == U' ') << size << ": " << lines[static_cast<size_t>(x_row)];
        EXPECT_TRUE(at + 5 >= row.size() || row[at + 5] == U' ' || IsPictureChar(row[at + 5]))
            << size << ": " << lines[static_cast<size_t>(x_row)];
      }
    }
    tmux.Type("n");
  }
}

TEST(TerminalRun, TheVerticalLogScaleTitleIsOneLetterARow) {
  if (!TerminalPresenterBuilt()) GTEST_SKIP() << "chifit was built without the terminal display";
  ASSERT_EQ(std::system("tmux -V > /dev/null 2>&1"), 0) << "tmux is needed (scripts/install-deps)";
  TmuxSession tmux(80, 25);
  const std::string screen = PlotInTmux(tmux, "DECAY.DAT", {"e", "Enter", "Enter"});
  std::printf("The log-scale plot in braille:\n%s\n", screen.c_str());
  // The letters read down one column, the words a row apart
  std::string column;
  int col = -1;
  for (const std::string& l : Rows(screen)) {
    const std::u32string chars = Chars(l);
    if (col < 0) {
      for (size_t c = 0; c + 1 < chars.size() && c < 10; ++c) {
        if (chars[c] == U'L' && (c + 1 >= chars.size() || chars[c + 1] == U' ')) col = static_cast<int>(c);
      }
    }
    if (col >= 0 && static_cast<size_t>(col) < chars.size() && chars[col] < 128) {
      column += static_cast<char>(chars[col]);
    } else if (col >= 0) {
      column += '#';
    }
  }
  EXPECT_NE(column.find("LOGARITMIC SCALE"), std::string::npos) << column << "\n" << screen;
  EXPECT_NE(screen.find("Press any key to continue"), std::string::npos) << screen;
  tmux.Press("Enter");
}

TEST(TerminalRun, SignalsLeaveTheTerminalModesAsTheyWere) {
  if (!TerminalPresenterBuilt()) GTEST_SKIP() << "chifit was built without the terminal display";
  ASSERT_EQ(std::system("tmux -V > /dev/null 2>&1"), 0) << "tmux is needed (scripts/install-deps)";
  struct WayOut {
    const char* name;
    int signal;        // sent with kill, or 0
    const char* keys;  // typed instead
    const char* status;
  };
  const WayOut ways[] = {
      {"SIGTERM", SIGTERM, nullptr, "STATUS=143"},
      {"Ctrl-C", 0, "C-c", "STATUS=130"},
      {"SIGHUP", SIGHUP, nullptr, "STATUS=129"},
  };
  TmuxSession tmux(100, 30);
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("chifit-test$", screen)) << screen;
  for (const WayOut& way : ways) {
    tmux.Press("C-l");
    std::remove((tmux.dir() + "/chifit.pid").c_str());
    tmux.StartChifit(false);
    ASSERT_TRUE(tmux.WaitForText("Enter number of data file to use:", screen)) << way.name << "\n" << screen;
    const pid_t pid = tmux.ChifitPid();
    ASSERT_GT(pid, 0) << way.name;

    // When chifit is ended this way while it waits for a number
    if (way.signal != 0) {
      ASSERT_EQ(kill(pid, way.signal), 0) << way.name;
    } else {
      tmux.Press(way.keys);
    }
    // Then the shell's prompt is back, and chifit ended by that signal
    ASSERT_TRUE(tmux.WaitFor(PromptIsLast, screen)) << way.name << "\n" << screen;
    tmux.Type("echo STATUS=$?");
    tmux.Press("Enter");
    ASSERT_TRUE(tmux.WaitFor(StatusShown, screen)) << way.name << "\n" << screen;
    EXPECT_EQ(StatusLine(screen).substr(0, 10), way.status) << way.name << "\n" << screen;

    // and the terminal echoes and edits lines again
    tmux.Type("stty -a | tr ' ' '\\n' | grep -x -e echo -e icanon -e -echo -e -icanon | sort | tr '\\n' ' '; echo MODES");
    tmux.Press("Enter");
    EXPECT_TRUE(tmux.WaitForText("\necho icanon MODES", screen)) << way.name << "\n" << screen;
  }
}

}  // namespace
