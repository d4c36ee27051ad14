// chifit in a real xterm with sixel graphics (xterm -ti vt340) on a private
// virtual X display: Xvfb keeps its screen in a file (-fbdir), keys are
// typed with xdotool, and the plot is measured on that screen. Every wait
// polls with a bound. The server runs with -noreset: by default it starts
// afresh whenever its last client leaves and refuses those that connect
// meanwhile, so an xdotool call ending as xterm starts left xterm without
// its display.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/presenters/Presenters.h"
#include "support/Shell.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

bool WaitUntil(const std::function<bool()>& condition, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A child process, ended (SIGTERM, then SIGKILL) with the test.
class Child {
 public:
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    if (!WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 3000)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  // Starts argv in dir with the extra variables, its output and messages
  // to the file log (none when empty); keep_fd stays open in it.
  bool Start(std::vector<std::string> argv, const std::vector<std::string>& extra_env, const std::string& dir,
             const std::string& log, int keep_fd = -1) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("TMUX", 0) != 0) env.push_back(entry);
    }
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
      const int null = open("/dev/null", O_RDWR);
      const int out = log.empty() ? null : open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(null, 0);
      dup2(out < 0 ? null : out, 1);
      dup2(out < 0 ? null : out, 2);
      for (int fd = 3; fd < 256; ++fd) {
        if (fd != keep_fd) close(fd);
      }
      std::vector<char*> a, e;
      for (std::string& s : argv) a.push_back(s.data());
      a.push_back(nullptr);
      for (std::string& s : env) e.push_back(s.data());
      e.push_back(nullptr);
      execvpe(a[0], a.data(), e.data());
      _exit(127);
    }
    return true;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// The screen of Xvfb as 0xRRGGBB, read from its file.
struct Screen {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

uint32_t BigEndian(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Xvfb's -fbdir file is an XWD image: a header of 25 big-endian words, a
// colour map, then the pixels.
Screen ReadXwd(const std::string& path) {
  Screen screen;
  std::ifstream in(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() < 100) return screen;
  const uint32_t header = BigEndian(data, 0), width = BigEndian(data, 16), height = BigEndian(data, 20);
  const uint32_t lsb_first = BigEndian(data, 28) == 0, bits = BigEndian(data, 44), line = BigEndian(data, 48);
  const uint32_t colors = BigEndian(data, 76);
  const size_t start = header + static_cast<size_t>(colors) * 12;
  if (bits != 32 || data.size() < start + static_cast<size_t>(line) * height) return screen;
  screen.width = static_cast<int>(width);
  screen.height = static_cast<int>(height);
  screen.pixels.resize(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = start + static_cast<size_t>(y) * line + 4 * x;
      uint32_t v = 0;
      for (int i = 0; i < 4; ++i) {
        const auto b = static_cast<unsigned char>(data[at + (lsb_first ? 3 - i : i)]);
        v = (v << 8) | b;
      }
      screen.pixels[static_cast<size_t>(y) * width + x] = v & 0xFFFFFF;
    }
  }
  return screen;
}

// The first child of a process (chifit under its xterm); -1 when none.
pid_t FirstChild(pid_t pid) {
  const std::string id = std::to_string(pid);
  std::ifstream in("/proc/" + id + "/task/" + id + "/children");
  long child = -1;
  in >> child;
  return in ? static_cast<pid_t>(child) : -1;
}

// Whether a process is running or waiting to run (its state R).
bool Running(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'R';
}

// Whether two shots of one size differ in one spot of two cells (9 x 19) at most.
bool SmallChange(const Screen& a, const Screen& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return false;
  int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  return x1 < 0 || (x1 - x0 < 2 * 9 && y1 - y0 < 2 * 19);
}

struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive
  int Width() const { return x1 - x0 + 1; }
  int Height() const { return y1 - y0 + 1; }
};

// The plot's background (PC blue, 0x0000AA as a sixel colour rounds it).
bool IsPlotBlue(uint32_t rgb) {
  const int r = rgb >> 16, g = (rgb >> 8) & 255, b = rgb & 255;
  return r < 16 && g < 16 && b > 150 && b < 190;
}

// chifit with WAVE.DAT in an xterm of cols x rows on its own Xvfb.
class XtermSession {
 public:
  XtermSession(int cols, int rows) {
    char tmpl[] = "/tmp/chifit-xterm-XXXXXX";
    dir_ = mkdtemp(tmpl) ? tmpl : "";
    fs::copy_file(fs::path(CHIFIT_SOURCE_DIR) / "examples" / "WAVE.DAT", fs::path(dir_) / "WAVE.DAT");
    fs::create_directory(fs::path(dir_) / "fb");
    int fds[2];
    if (pipe(fds) != 0) return;
    xvfb_.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1400x900x24", "-fbdir",
                 dir_ + "/fb", "-nolisten", "tcp", "-noreset"},
                {}, "", dir_ + "/xvfb.log", fds[1]);
    close(fds[1]);
    std::string number;
    struct pollfd p {fds[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < deadline && poll(&p, 1, 200) >= 0) {
      char c = 0;
      if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    // DejaVu Sans Mono at 11 points: cells of 9 x 19 pixels. Keys are
    // typed into the window that has the focus.
    xterm_.Start({"xterm", "-ti", "vt340", "-geometry", std::to_string(cols) + "x" + std::to_string(rows) + "+0+0",
                  "-fa", "DejaVu Sans Mono", "-fs", "11", "-e", "env", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                  CHIFIT_BINARY, "--display=terminal"},
                 {"DISPLAY=" + display_}, dir_, dir_ + "/xterm.log");
  }
  ~XtermSession() {
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(dir_, ec);
  }

  std::string Xdotool(const std::string& args) const {
    return RunShell("DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null").out;
  }
  // The xterm's window, focused.
  bool FindWindow() {
    WaitUntil(
        [&] {
          window_ = Xdotool("search --onlyvisible --pid " + std::to_string(xterm_.pid()));
          return !window_.empty();
        },
        15000);
    if (window_.empty()) return false;
    window_ = window_.substr(0, window_.find('\n'));
    Xdotool("windowfocus --sync " + window_);
    const std::string g = Xdotool("getwindowgeometry --shell " + window_);
    auto field = [&](const char* name) {
      const size_t at = g.find(name);
      return at == std::string::npos ? -1 : std::atoi(g.c_str() + at + std::string(name).size());
    };
    win_.x0 = field("X=");
    win_.y0 = field("Y=");
    win_.x1 = win_.x0 + field("WIDTH=") - 1;
    win_.y1 = win_.y0 + field("HEIGHT=") - 1;
    return win_.x0 >= 0 && win_.Width() > 0;
  }
  // Waits up to timeout_ms until the window shows what wanted accepts and
  // has stopped changing but for the blinking cursor: ten shots 100 ms
  // apart, each differing from the one before in one spot of two cells at
  // most, while neither chifit nor xterm was running or waiting to run (so
  // chifit waits for a key and xterm has drawn all it was sent). shot: the
  // last shot.
  bool Settle(const std::function<bool(const Screen&)>& wanted, Screen& shot, int timeout_ms) const {
    Screen last;
    int still = 0;
    return WaitUntil(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          const pid_t chifit = FirstChild(xterm_.pid());
          const bool busy = chifit <= 0 || Running(chifit) || Running(xterm_.pid());
          shot = Shot();
          const bool whole = shot.width > win_.x1 && shot.height > win_.y1;
          still = whole && !busy && wanted(shot) && SmallChange(last, shot) ? still + 1 : 0;
          last = shot;
          return still >= 10;
        },
        timeout_ms);
  }
  // Some text or picture in the window: more than an empty xterm shows.
  bool Inked(const Screen& shot) const {
    const uint32_t background = shot.At(win_.x0 + 1, win_.y1 - 1);
    int ink = 0;
    for (int y = win_.y0; y <= win_.y1; ++y) {
      for (int x = win_.x0; x <= win_.x1; ++x) ink += shot.At(x, y) != background;
    }
    return ink > 2000;
  }
  void Keys(const std::string& keys) const { Xdotool("key --delay 60 " + keys); }
  Screen Shot() const { return ReadXwd(dir_ + "/fb/Xvfb_screen0"); }
  const Box& window() const { return win_; }
  bool Started() const { return !display_.empty(); }
  // What went wrong, for a failure: the display, whether its server still
  // runs, and what the server and xterm said.
  std::string Why() const {
    auto text = [&](const char* name) {
      std::ifstream in(fs::path(dir_) / name);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    return "display " + display_ + (kill(xvfb_.pid(), 0) == 0 ? " (Xvfb running)" : " (Xvfb gone)") +
           "\nXvfb: " + text("xvfb.log") + "\nxterm: " + text("xterm.log");
  }

 private:
  std::string dir_, display_, window_;
  Child xvfb_, xterm_;
  Box win_;
};

TEST(XtermSixel, ThePlotFillsTheWindowCentredWithItsLabelsAt80x25And120x40) {
  if (!TerminalPresenterBuilt()) GTEST_SKIP() << "chifit was built without the terminal display";
  for (const char* tool : {"Xvfb", "xterm", "xdotool"}) {
    ASSERT_TRUE(OnPath(tool)) << tool << " is needed (scripts/install-deps)";
  }
  struct Size {
    int cols, rows;
  };
  for (const Size size : {Size{80, 25}, Size{120, 40}}) {
    const std::string name = std::to_string(size.cols) + "x" + std::to_string(size.rows);
    XtermSession x(size.cols, size.rows);
    ASSERT_TRUE(x.Started()) << "Xvfb did not start";
    ASSERT_TRUE(x.FindWindow()) << name << ": " << x.Why();
    // Given the chooser, a Powerseries of 3 terms on WAVE.DAT
    Screen shot;
    ASSERT_TRUE(x.Settle([&](const Screen& s) { return x.Inked(s); }, shot, 60000))
        << name << ": chifit showed nothing: " << x.Why();
    x.Keys("1 Return p Return Return 3 Return");
    // When the plot is drawn (the blue of its background spreads) and
    // nothing but the cursor changes any more
    const Box& win = x.window();
    Box blue;
    const bool drawn = x.Settle(
        [&](const Screen& shot) {
          blue = Box{};
          for (int y = win.y0; y <= win.y1; ++y) {
            for (int xx = win.x0; xx <= win.x1; ++xx) {
              if (!IsPlotBlue(shot.At(xx, y))) continue;
              blue.x0 = std::min(blue.x0, xx);
              blue.y0 = std::min(blue.y0, y);
              blue.x1 = std::max(blue.x1, xx);
              blue.y1 = std::max(blue.y1, y);
            }
          }
          return blue.x1 >= 0 && blue.Width() > win.Width() / 2;
        },
        shot, 60000);
    ASSERT_TRUE(drawn) << name << ": no plot in the window";
    // Then the plot lies inside the window and covers 80 % of its width or height
    EXPECT_GE(blue.x0, win.x0) << name;
    EXPECT_LE(blue.x1, win.x1) << name;
    EXPECT_GE(blue.y0, win.y0) << name;
    EXPECT_LE(blue.y1, win.y1) << name;
    EXPECT_TRUE(blue.Width() * 5 >= win.Width() * 4 || blue.Height() * 5 >= win.Height() * 4)
        << name << ": " << blue.Width() << " x " << blue.Height() << " of " << win.Width() << " x " << win.Height();
    // centred across (the margins differ by less than a cell)
    EXPECT_LE(std::abs((blue.x0 - win.x0) - (win.x1 - blue.x1)), 9) << name;
    // and whole: the frame's top and bottom edges (light grey lines over
    // most of the plot's width) are both in sight, nothing scrolled away
    std::vector<int> edges;
    for (int y = blue.y0; y <= blue.y1; ++y) {
      int grey = 0;
      for (int xx = blue.x0; xx <= blue.x1; ++xx) grey += shot.At(xx, y) == 0xABABAB || shot.At(xx, y) == 0xAAAAAA;
      if (grey * 10 > blue.Width() * 7) edges.push_back(y);
    }
    ASSERT_FALSE(edges.empty()) << name;
    EXPECT_LT(edges.front() - blue.y0, blue.Height() / 20) << name;
    EXPECT_GT(edges.back() - blue.y0, blue.Height() * 8 / 10) << name;
    // and its labels are there: the frame's left edge (a grey column over
    // most of its height) has the five y labels to its left, each some rows
    // of text, and the six x labels stand under its bottom edge
    int left = -1;
    for (int xx = blue.x0; xx < blue.x0 + blue.Width() / 3 && left < 0; ++xx) {
      int grey = 0;
      for (int y = edges.front(); y <= edges.back(); ++y) grey += shot.At(xx, y) == 0xABABAB || shot.At(xx, y) == 0xAAAAAA;
      if (grey * 10 > (edges.back() - edges.front()) * 9) left = xx;
    }
    ASSERT_GT(left, blue.x0) << name;
    auto is_ink = [&](int xx, int y) { return !IsPlotBlue(shot.At(xx, y)) && shot.At(xx, y) != 0; };
    int label_rows = 0;
    for (int y = blue.y0; y <= blue.y1; ++y) {
      bool ink = false;
      for (int xx = blue.x0; xx < left - 2 && !ink; ++xx) ink = is_ink(xx, y);
      label_rows += ink;
    }
    EXPECT_GE(label_rows, 5 * 5) << name;
    int label_columns = 0;
    for (int xx = blue.x0; xx <= blue.x1; ++xx) {
      bool ink = false;
      for (int y = edges.back() + 2; y < std::min(edges.back() + 14, blue.y1) && !ink; ++y) ink = is_ink(xx, y);
      label_columns += ink;
    }
    EXPECT_GE(label_columns, 6 * 4 * 4) << name;
  }
}

}  // namespace
