// The window display end to end: chifit --display=sdl on a private
// virtual X display (Xvfb, 1600 x 1200, so the window opens at twice the
// VGA size), keys typed with xdotool, and the window's own pixels read
// back from the X server. What the window and its Print Screen files show
// is compared with the script display's snapshots of the same session.
//
// Every wait is for a condition, bounded; a screen that is still being
// reached is asked for again (one more Print Screen, one more look at the
// window), never waited for blindly.

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#define CHIFIT_TEST_HAVE_XLIB 1
#endif

#include "platform/Graphics.h"
#include "platform/presenters/Presenters.h"
#include "support/E2E.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kScreenWidth = 1600, kScreenHeight = 1200;
constexpr int kScale = 2;  // the largest whole factor of 640 x 480 that fits the screen above
constexpr int kLongWaitMs = 60000;  // bounds for a sanitizer build on a busy machine
constexpr int kToolWaitMs = 15000;

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Polls a condition every 20 ms until it holds or timeout_ms pass.
bool WaitUntil(const std::function<bool()>& condition, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (condition()) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The environment of this process without the display variables, plus extra.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        entry.rfind("XAUTHORITY=", 0) == 0 || entry.rfind("SDL_", 0) == 0 ||
        entry.rfind("LSAN_OPTIONS=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  // The X and D-Bus client libraries keep some memory to the end of the
  // process; a sanitizer build is told about them, nothing else.
  std::string lsan = "suppressions=" CHIFIT_SOURCE_DIR "/tests/sdl_lsan.supp";
  if (const char* old = std::getenv("LSAN_OPTIONS"); old && *old) lsan = std::string(old) + ":" + lsan;
  env.push_back("LSAN_OPTIONS=" + lsan);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// A new folder under /tmp, removed at the end of a test that passed (kept
// to be looked at when it failed).
class TempFolder {
 public:
  TempFolder() {
    char tmpl[] = "/tmp/chifit-sdl-XXXXXX";
    if (mkdtemp(tmpl)) path_ = tmpl;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty() && !::testing::Test::HasFailure()) fs::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A child process; killed when still running at the end of the test.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Kill(); }

  // Starts argv[0] (a path, or a name on PATH) in dir with env; stdout and
  // stderr go to the given files (/dev/null when empty). keep_fd stays
  // open in the child.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& dir, const std::string& out_path = "", const std::string& err_path = "",
             int keep_fd = -1) {
    std::vector<std::string> args = argv, vars = env;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
      int in = open("/dev/null", O_RDONLY);
      int out = open(out_path.empty() ? "/dev/null" : out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open(err_path.empty() ? "/dev/null" : err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      for (int fd = 3; fd < 256; ++fd)
        if (fd != keep_fd) close(fd);
      std::vector<char*> a, e;
      for (std::string& s : args) a.push_back(s.data());
      a.push_back(nullptr);
      for (std::string& s : vars) e.push_back(s.data());
      e.push_back(nullptr);
      execvpe(a[0], a.data(), e.data());
      _exit(127);
    }
    return true;
  }

  // The exit status, or nothing when it is still running after timeout_ms.
  std::optional<int> Wait(int timeout_ms) {
    if (pid_ <= 0) return status_;
    int wstatus = 0;
    const bool done = WaitUntil(
        [&] {
          pid_t r = waitpid(pid_, &wstatus, WNOHANG);
          return r == pid_ || r < 0;
        },
        timeout_ms);
    if (!done) return std::nullopt;
    pid_ = -1;
    status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return status_;
  }

  bool Running() {
    if (pid_ <= 0) return false;
    int wstatus = 0;
    pid_t r = waitpid(pid_, &wstatus, WNOHANG);
    if (r == 0) return true;
    pid_ = -1;
    status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return false;
  }

  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!Wait(3000)) {
      kill(pid_, SIGKILL);
      Wait(kToolWaitMs);
    }
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A private Xvfb on the first free display number.
class VirtualDisplay {
 public:
  bool Start(std::string& why) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    // -noreset: by default the server starts afresh whenever its last
    // client leaves, and refuses those that connect meanwhile; a short
    // client (xdotool, or the D-Bus autolaunch SDL starts) would leave
    // chifit without a display.
    const bool started = server_.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size,
                                        "-nolisten", "tcp", "-noreset"},
                                       ChildEnvironment({}), "", "", "", fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::milliseconds(kToolWaitMs);
    while (started && Clock::now() < deadline) {
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      if (read(fds[0], &c, 1) != 1) break;
      if (c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) {
      why = "Xvfb did not start";
      return false;
    }
    name_ = ":" + number;
    return true;
  }
  const std::string& Name() const { return name_; }

 private:
  Child server_;
  std::string name_;
};

struct ToolResult {
  int status = -1;
  std::string out;
};

// Runs xdotool on the display, bounded.
ToolResult Xdotool(const std::string& display, std::vector<std::string> args) {
  ToolResult r;
  char tmpl[] = "/tmp/chifit-xdo-XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) return r;
  close(fd);
  args.insert(args.begin(), "xdotool");
  Child tool;
  if (tool.Start(args, ChildEnvironment({"DISPLAY=" + display}), "", tmpl)) {
    std::optional<int> status = tool.Wait(kToolWaitMs);
    r.status = status.value_or(-1);
  }
  r.out = ReadWholeFile(tmpl);
  unlink(tmpl);
  return r;
}

#ifdef CHIFIT_TEST_HAVE_XLIB
// The few Xlib calls the tests make as the desktop would: reading a
// window's pixels and asking it to close. Loaded at run time, so the
// program and its tests link no X library of their own.
class Xlib {
 public:
  Xlib() {
    lib_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib_) return;
    open_ = reinterpret_cast<decltype(open_)>(dlsym(lib_, "XOpenDisplay"));
    close_ = reinterpret_cast<decltype(close_)>(dlsym(lib_, "XCloseDisplay"));
    intern_ = reinterpret_cast<decltype(intern_)>(dlsym(lib_, "XInternAtom"));
    send_ = reinterpret_cast<decltype(send_)>(dlsym(lib_, "XSendEvent"));
    flush_ = reinterpret_cast<decltype(flush_)>(dlsym(lib_, "XFlush"));
    get_image_ = reinterpret_cast<decltype(get_image_)>(dlsym(lib_, "XGetImage"));
    attributes_ = reinterpret_cast<decltype(attributes_)>(dlsym(lib_, "XGetWindowAttributes"));
    set_handler_ = reinterpret_cast<decltype(set_handler_)>(dlsym(lib_, "XSetErrorHandler"));
  }
  ~Xlib() {
    if (display_) close_(display_);
    if (lib_) dlclose(lib_);
  }
  bool Connect(const std::string& name) {
    if (!open_ || !close_ || !intern_ || !send_ || !flush_ || !get_image_ || !attributes_ || !set_handler_)
      return false;
    set_handler_(IgnoreErrors);  // a window that has just gone away is not a test failure
    display_ = open_(name.c_str());
    return display_ != nullptr;
  }

  // The window's content as 0xRRGGBB, row by row; empty when it cannot be read.
  std::vector<uint32_t> Capture(unsigned long window, int& width, int& height) {
    std::vector<uint32_t> pixels;
    XWindowAttributes a;
    if (!attributes_(display_, window, &a) || a.map_state != IsViewable) return pixels;
    XImage* image = get_image_(display_, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return pixels;
    width = a.width;
    height = a.height;
    pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        pixels[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xffffff;
    XDestroyImage(image);
    return pixels;
  }

  // What a window manager sends when the user closes the window.
  bool AskToClose(unsigned long window) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = intern_(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(intern_(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = send_(display_, window, False, NoEventMask, &event) != 0;
    flush_(display_);
    return sent;
  }

 private:
  static int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

  void* lib_ = nullptr;
  Display* display_ = nullptr;
  Display* (*open_)(const char*) = nullptr;
  int (*close_)(Display*) = nullptr;
  Atom (*intern_)(Display*, const char*, Bool) = nullptr;
  Status (*send_)(Display*, Window, Bool, long, XEvent*) = nullptr;
  int (*flush_)(Display*) = nullptr;
  XImage* (*get_image_)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
  Status (*attributes_)(Display*, Window, XWindowAttributes*) = nullptr;
  XErrorHandler (*set_handler_)(XErrorHandler) = nullptr;
};
#endif

// A data file of the examples (the first in name order), or a small one of
// our own when the examples are not there.
std::pair<std::string, std::string> ExampleFile() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(CHIFIT_SOURCE_DIR) / "examples", ec)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
    if (entry.is_regular_file() && ext == ".DAT") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  if (!files.empty()) return {files.front().filename().string(), ReadWholeFile(files.front().string())};
  std::string text;
  for (int i = 0; i < 20; ++i) {
    const double x = i * 0.5;
    text += std::to_string(x) + " " + std::to_string(1.0 + 0.8 * x - 0.05 * x * x) + " 0.1\n";
  }
  return {"CURVE.DAT", text};
}

// One session of chifit --display=sdl on a private display.
class WindowSession {
 public:
  // Variables for chifit's environment (NAME=VALUE), before Start.
  void SetExtraEnvironment(std::vector<std::string> env) { extra_env_ = std::move(env); }

  // Starts Xvfb and chifit in a new folder holding the given file.
  bool Start(const std::vector<std::string>& args, const std::pair<std::string, std::string>& file,
             std::string& why) {
    dir_ = folder_.Path();
    if (dir_.empty()) return false;
    if (!file.first.empty()) {
      FILE* f = std::fopen((dir_ + "/" + file.first).c_str(), "wb");
      if (!f) return false;
      std::fwrite(file.second.data(), 1, file.second.size(), f);
      std::fclose(f);
    }
    if (!display_.Start(why)) return false;
    std::vector<std::string> argv = {CHIFIT_BINARY, "--display=sdl"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = extra_env_;
    env.push_back("DISPLAY=" + display_.Name());
    return chifit_.Start(argv, ChildEnvironment(env), dir_, dir_ + "/stdout.txt", dir_ + "/stderr.txt");
  }

  // Waits for the window to be mapped and gives it the keyboard.
  bool FindWindow() {
    const bool found = WaitUntil(
        [&] {
          if (!chifit_.Running()) return true;
          ToolResult r = Xdotool(display_.Name(), {"search", "--onlyvisible", "--name", "^chifit"});
          if (r.status != 0 || r.out.empty()) return false;
          window_ = std::stoul(r.out);
          return true;
        },
        kLongWaitMs);
    if (!found || window_ == 0) return false;
    return Xdotool(display_.Name(), {"windowfocus", "--sync", std::to_string(window_)}).status == 0;
  }

  bool Type(const std::string& text) {
    return Xdotool(display_.Name(), {"type", "--delay", "40", text}).status == 0;
  }
  // Presses keys named as xdotool names them, one after the other.
  bool Key(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"key", "--delay", "40"};
    args.insert(args.end(), keys.begin(), keys.end());
    return Xdotool(display_.Name(), args).status == 0;
  }
  std::string Title() { return Xdotool(display_.Name(), {"getwindowname", std::to_string(window_)}).out; }

  // Presses Print Screen until the file it writes is a picture that
  // wanted(picture) accepts; the last picture read.
  PngImage PrintScreenUntil(const std::function<bool(const PngImage&)>& wanted) {
    PngImage last;
    WaitUntil(
        [&] {
          if (!chifit_.Running()) return true;
          const std::string name = NextShotName();
          Key({"Print"});
          PngImage shot;
          // The file is complete when it reads as a whole picture.
          WaitUntil(
              [&] {
                shot = ReadPngIndices(dir_ + "/" + name);
                return shot.width > 0 || !chifit_.Running();
              },
              kToolWaitMs);
          if (shot.width == 0) return false;
          ++shots_;
          last = shot;
          return wanted(shot);
        },
        kLongWaitMs);
    return last;
  }

  int Shots() const { return shots_; }
  std::optional<int> Wait(int timeout_ms) { return chifit_.Wait(timeout_ms); }
  bool Running() { return chifit_.Running(); }
  std::string Err() const { return ReadWholeFile(dir_ + "/stderr.txt"); }
  const std::string& DisplayName() const { return display_.Name(); }
  unsigned long Window() const { return window_; }

 private:
  std::string NextShotName() const {
    char name[32];
    std::snprintf(name, sizeof name, "chifit-%03d.png", shots_ + 1);
    return name;
  }

  TempFolder folder_;  // destroyed last, after chifit has ended
  VirtualDisplay display_;
  Child chifit_;
  std::vector<std::string> extra_env_;
  std::string dir_;
  unsigned long window_ = 0;
  int shots_ = 0;
};

// Skips a test when the machine cannot run a window session.
#define SKIP_UNLESS_WINDOW_TOOLS()                                                   \
  do {                                                                               \
    if (!SdlBuilt()) GTEST_SKIP() << "chifit was built without the window display";  \
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps)"; \
  } while (0)

bool SdlBuilt() {
#ifdef CHIFIT_HAVE_SDL
  return true;
#else
  return false;
#endif
}

// Differences between a picture of colour indices and an expected one:
// their number and the box that holds them.
struct Difference {
  int count = 0;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int Width() const { return count ? right - left + 1 : 0; }
  int Height() const { return count ? bottom - top + 1 : 0; }
};

Difference Compare(const PngImage& actual, const PngImage& expected) {
  Difference d;
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x)
      if (actual.At(x, y) != expected.At(x, y)) {
        ++d.count;
        d.left = std::min(d.left, x);
        d.right = std::max(d.right, x);
        d.top = std::min(d.top, y);
        d.bottom = std::max(d.bottom, y);
      }
  return d;
}

// The text screen of a snapshot as the window draws it: every row of our
// 8 x 8 glyph twice, lit pixels 1, background 0 (grey on black, as the
// catalog is written, except for its yellow keys).
PngImage TextPicture(const std::vector<std::string>& rows) {
  PngImage p;
  p.width = 640;
  p.height = 400;
  p.index.assign(static_cast<size_t>(p.width) * p.height, 0);
  for (int r = 0; r < 25 && r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < 80 && c < static_cast<int>(rows[r].size()); ++c) {
      const uint8_t* glyph = Font8x8Glyph(static_cast<uint8_t>(rows[r][c]));
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
          if (glyph[y / 2] & (0x80 >> x)) p.index[static_cast<size_t>(r * 16 + y) * p.width + c * 8 + x] = 1;
    }
  return p;
}

// A picture reduced to lit (not black) and unlit pixels.
PngImage Lit(const PngImage& picture) {
  PngImage p = picture;
  for (uint8_t& i : p.index) i = i == 0 ? 0 : 1;
  return p;
}

#ifdef CHIFIT_TEST_HAVE_XLIB
// What the window shows of a picture of pic_w x pic_h drawn at kScale in
// its middle: the picture's colour indices (255: not one of the 16
// colours, 254: a scaled pixel whose block is not of one colour).
struct WindowView {
  int width = 0, height = 0;  // the window's size
  PngImage picture;
  bool surround_black = true;  // everything around the picture is black
};

std::optional<WindowView> SeeWindow(Xlib& x, unsigned long window, int pic_w, int pic_h) {
  WindowView v;
  std::vector<uint32_t> pixels = x.Capture(window, v.width, v.height);
  if (pixels.empty()) return std::nullopt;
  const int left = (v.width - pic_w * kScale) / 2, top = (v.height - pic_h * kScale) / 2;
  if (left < 0 || top < 0) return std::nullopt;
  v.picture.width = pic_w;
  v.picture.height = pic_h;
  v.picture.index.assign(static_cast<size_t>(pic_w) * pic_h, 255);
  for (int wy = 0; wy < v.height; ++wy)
    for (int wx = 0; wx < v.width; ++wx) {
      const uint32_t c = pixels[static_cast<size_t>(wy) * v.width + wx];
      const int px = (wx - left) / kScale, py = (wy - top) / kScale;
      if (wx < left || wy < top || px >= pic_w || py >= pic_h) {
        if (c != 0) v.surround_black = false;
        continue;
      }
      uint8_t index = 255;
      for (int p = 0; p < 16; ++p)
        if (kPaletteRgb[p] == c) index = static_cast<uint8_t>(p);
      uint8_t& cell = v.picture.index[static_cast<size_t>(py) * pic_w + px];
      if ((wx - left) % kScale == 0 && (wy - top) % kScale == 0)
        cell = index;
      else if (cell != index)
        cell = 254;
    }
  return v;
}
#endif

TEST(SdlDisplay, WithoutADesktopIsTheNoGraphicsPath) {
  if (!SdlBuilt()) GTEST_SKIP() << "chifit was built without the window display";
  // Given no DISPLAY and no WAYLAND_DISPLAY
  TempFolder folder;
  const std::string dir = folder.Path();
  ASSERT_FALSE(dir.empty());
  Child chifit;
  ASSERT_TRUE(chifit.Start({CHIFIT_BINARY, "--display=sdl"}, ChildEnvironment({}), dir, dir + "/out.txt",
                           dir + "/err.txt"));
  // When chifit is started with the window display
  std::optional<int> status = chifit.Wait(kLongWaitMs);
  // Then the system's fatal path: "No Graphics:", the reason, status 1
  ASSERT_TRUE(status.has_value()) << "chifit kept running without a desktop";
  EXPECT_EQ(*status, 1);
  const std::string err = ReadWholeFile(dir + "/err.txt");
  EXPECT_EQ(err.rfind("No Graphics:", 0), 0u) << err;
  EXPECT_NE(err.find("DISPLAY"), std::string::npos) << "the reason names what is missing: " << err;
}

TEST(SdlDisplay, ShowsTheTextScreenInOurFontTwiceAsLarge) {
  SKIP_UNLESS_WINDOW_TOOLS();
  // Given an example file, and its catalog as the script display shows it
  const auto file = ExampleFile();
  RunResult reference = RunChifit({file.first}, "{Snap}", {{file.first, file.second}});
  const std::vector<std::string> catalog = reference.Rows(1);
  ASSERT_NE(reference.Text(1).find("Catalog of Functions"), std::string::npos) << reference.Text(1);

  // When chifit runs in a window on it
  WindowSession session;
  std::string why;
  ASSERT_TRUE(session.Start({file.first}, file, why)) << why;
  ASSERT_TRUE(session.FindWindow()) << "no window appeared: " << session.Err();

  // Then Print Screen at the catalog saves the text screen in our font,
  // and the title says so
  const PngImage expected = TextPicture(catalog);
  PngImage shot = session.PrintScreenUntil(
      [&](const PngImage& s) { return s.height == 400 && Compare(Lit(s), expected).count == 0; });
  ASSERT_EQ(shot.width, 640) << session.Err();
  ASSERT_EQ(shot.height, 400);
  EXPECT_EQ(Compare(Lit(shot), expected).count, 0);
  EXPECT_NE(session.Title().find("chifit-00"), std::string::npos) << "the title tells where the screen went";

#ifdef CHIFIT_TEST_HAVE_XLIB
  // And the window, opened at the largest whole factor of 640 x 480 that
  // fits the desktop, shows that screen at twice its size in the middle
  Xlib x;
  ASSERT_TRUE(x.Connect(session.DisplayName()));
  std::optional<WindowView> view;
  Difference d;
  WaitUntil(
      [&] {
        view = SeeWindow(x, session.Window(), 640, 400);
        if (!view) return false;
        d = Compare(view->picture, shot);
        // Only the blinking cursor may differ: its underline in one cell.
        return view->surround_black && d.Width() <= 8 && d.Height() <= 2;
      },
      kLongWaitMs);
  ASSERT_TRUE(view.has_value()) << "the window could not be read";
  EXPECT_EQ(view->width, 640 * kScale);
  EXPECT_EQ(view->height, 480 * kScale);
  EXPECT_TRUE(view->surround_black);
  EXPECT_LE(d.Width(), 8) << d.count << " pixels differ from " << d.left << "," << d.top;
  EXPECT_LE(d.Height(), 2) << d.count << " pixels differ from " << d.left << "," << d.top;
#endif
}

TEST(SdlDisplay, FitsAPowerseriesTypedIntoTheWindow) {
  SKIP_UNLESS_WINDOW_TOOLS();
  // Given an example file, and the same session with the script display:
  // Powerseries, both x equivalents kept, 3 terms, the plot, accepted,
  // Quit and no printed record
  const auto file = ExampleFile();
  RunResult reference =
      RunChifit({file.first}, "p{Enter}{Enter}3{Enter}{Snap}yqn", {{file.first, file.second}});
  ASSERT_EQ(reference.status, 0) << reference.err;
  const PngImage plot = reference.Png(1);
  ASSERT_EQ(plot.width, 640) << "the snapshot is the plot";
  ASSERT_EQ(plot.height, 480);

  // When the fit is typed into the window
  WindowSession session;
  std::string why;
  ASSERT_TRUE(session.Start({file.first}, file, why)) << why;
  ASSERT_TRUE(session.FindWindow()) << "no window appeared: " << session.Err();
  ASSERT_TRUE(session.Type("p"));
  ASSERT_TRUE(session.Key({"Return", "Return"}));
  ASSERT_TRUE(session.Type("3"));
  ASSERT_TRUE(session.Key({"Return"}));

  // Then Print Screen during the plot saves it as the framebuffer has it:
  // the blue background, the grey corners of the box
  PngImage shot = session.PrintScreenUntil([](const PngImage& s) { return s.height == 480; });
  ASSERT_EQ(shot.width, 640) << session.Err();
  ASSERT_EQ(shot.height, 480);
  EXPECT_EQ(shot.At(0, 0), 1) << "blue background";
  EXPECT_EQ(shot.At(639, 479), 1) << "blue background";
  // (a data point or the curve may cover a corner in the framebuffer)
  const int box_bottom = 479 - 50 + 10;  // plotheight + 10
  int grey_corners = 0;
  for (auto [x, y] : {std::pair{100, 10}, {600, 10}, {100, box_bottom}, {600, box_bottom}}) {
    if (plot.At(x, y) != 7) continue;
    ++grey_corners;
    EXPECT_EQ(shot.At(x, y), 7) << "grey box corner at " << x << "," << y;
  }
  EXPECT_GE(grey_corners, 2) << "the framebuffer shows the box";
  // and the rest of the plot too; only the blinking cursor after
  // "Accept fit?" (an underscore, then a blank) may differ
  Difference d = Compare(shot, plot);
  EXPECT_LE(d.Width(), 11) << d.count << " pixels differ from " << d.left << "," << d.top;
  EXPECT_LE(d.Height(), 11) << d.count << " pixels differ from " << d.left << "," << d.top;

#ifdef CHIFIT_TEST_HAVE_XLIB
  // And the window shows the plot filling it at twice its size
  Xlib x;
  ASSERT_TRUE(x.Connect(session.DisplayName()));
  std::optional<WindowView> view;
  Difference wd;
  WaitUntil(
      [&] {
        view = SeeWindow(x, session.Window(), 640, 480);
        if (!view) return false;
        wd = Compare(view->picture, plot);
        return wd.Width() <= 11 && wd.Height() <= 11;
      },
      kLongWaitMs);
  ASSERT_TRUE(view.has_value()) << "the window could not be read";
  EXPECT_EQ(view->width, 640 * kScale);
  EXPECT_EQ(view->height, 480 * kScale);
  EXPECT_LE(wd.Width(), 11) << wd.count << " pixels differ from " << wd.left << "," << wd.top;
  EXPECT_LE(wd.Height(), 11) << wd.count << " pixels differ from " << wd.left << "," << wd.top;
#endif

  // When the fit is accepted, then Quit and no printed record
  ASSERT_TRUE(session.Type("yqn"));
  // Then chifit ends with status 0
  std::optional<int> status = session.Wait(kLongWaitMs);
  ASSERT_TRUE(status.has_value()) << "chifit did not end: " << session.Err();
  EXPECT_EQ(*status, 0) << session.Err();
}

TEST(SdlDisplay, DeliversEditingAndCursorKeysAsTheProgramKnowsThem) {
  SKIP_UNLESS_WINDOW_TOOLS();
  // Given the x range dialogue of a Powerseries fit, answered in the
  // script display with 1, 2, Backspace, Enter, then cursor up
  const auto file = ExampleFile();
  RunResult reference = RunChifit({file.first}, "p12{Bksp}{Enter}{Up}{Snap}", {{file.first, file.second}});
  const std::vector<std::string> expected = reference.Rows(1);
  ASSERT_NE(reference.Text(1).find("Number of terms"), std::string::npos) << reference.Text(1);
  // When the same keys are typed into the window, Enter on the keypad
  WindowSession session;
  std::string why;
  ASSERT_TRUE(session.Start({file.first}, file, why)) << why;
  ASSERT_TRUE(session.FindWindow()) << "no window appeared: " << session.Err();
  ASSERT_TRUE(session.Type("p12"));
  ASSERT_TRUE(session.Key({"BackSpace", "KP_Enter", "Up"}));
  // Then the window's screen is the script display's
  PngImage shot = session.PrintScreenUntil(
      [&](const PngImage& s) { return s.height == 400 && Compare(Lit(s), TextPicture(expected)).count == 0; });
  EXPECT_EQ(Compare(Lit(shot), TextPicture(expected)).count, 0);
}

// The samples SDL's disk audio driver wrote (32-bit floats, one channel).
std::vector<float> AudioSamples(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

#ifdef CHIFIT_TEST_HAVE_XLIB
TEST(SdlDisplay, BeepsThroughTheAudioDeviceAndShowsTheScreenDuringThePause) {
  SKIP_UNLESS_WINDOW_TOOLS();
  // Given a data file name that does not exist, so the data step refuses
  // it with a message, a beep and a one-second pause; and the audio
  // device is SDL's disk writer
  RunResult reference = RunChifit({"MISSING.DAT"}, "{Snap}");
  const std::vector<std::string> refusal = reference.Rows(1);
  ASSERT_NE(reference.Text(1).find("file not found"), std::string::npos) << reference.Text(1);
  TempFolder audio_folder;
  WindowSession session;
  std::string why;
  const std::string audio_file = audio_folder.Path() + "/beep.raw";
  session.SetExtraEnvironment({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio_file});
  // When chifit is started on it in a window
  ASSERT_TRUE(session.Start({"MISSING.DAT"}, {}, why)) << why;
  ASSERT_TRUE(session.FindWindow()) << "no window appeared: " << session.Err();
  // Then Print Screen during the pause saves the message
  PngImage shot = session.PrintScreenUntil(
      [&](const PngImage& s) { return s.height == 400 && Compare(Lit(s), TextPicture(refusal)).count == 0; });
  EXPECT_EQ(Compare(Lit(shot), TextPicture(refusal)).count, 0) << "the refusal's text screen";
  // And the beep is a tone: a square wave of 0.15 at 800 Hz
  std::vector<float> samples;
  int loud = 0, flips = 0;
  WaitUntil(
      [&] {
        samples = AudioSamples(audio_file);
        loud = flips = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
          if (std::abs(samples[i]) > 0.14f) ++loud;
          if (i > 0 && samples[i] * samples[i - 1] < 0) ++flips;
        }
        return loud >= 6100;  // the whole 150 ms at 44100 Hz, less the fades
      },
      kLongWaitMs);
  EXPECT_GE(loud, 6100) << samples.size() << " samples written";
  EXPECT_LE(loud, 6615 * 3) << "at most the few beeps that may wait in the queue";
  for (float v : samples) ASSERT_LE(std::abs(v), 0.1501f) << "no louder than the beep's level";
  // 800 Hz for 150 ms: 240 changes of sign, give or take the fades
  EXPECT_GE(flips, 200);
  EXPECT_LE(flips, 260);
  // When the window is closed, then the program ends with status 0
  Xlib x;
  ASSERT_TRUE(x.Connect(session.DisplayName()));
  ASSERT_TRUE(x.AskToClose(session.Window()));
  std::optional<int> status = session.Wait(kLongWaitMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0) << session.Err();
}

TEST(SdlDisplay, ClosingTheWindowEndsWithStatusZero) {
  SKIP_UNLESS_WINDOW_TOOLS();
  // Given chifit waiting in its window at the catalog
  const auto file = ExampleFile();
  WindowSession session;
  std::string why;
  ASSERT_TRUE(session.Start({file.first}, file, why)) << why;
  ASSERT_TRUE(session.FindWindow()) << "no window appeared: " << session.Err();
  // When the desktop asks the window to close
  Xlib x;
  ASSERT_TRUE(x.Connect(session.DisplayName()));
  ASSERT_TRUE(x.AskToClose(session.Window()));
  // Then chifit ends at once with status 0
  std::optional<int> status = session.Wait(kLongWaitMs);
  ASSERT_TRUE(status.has_value()) << "chifit kept running after its window was closed";
  EXPECT_EQ(*status, 0) << session.Err();
}

// The X error handler that is in place once the window display has ended,
// as when SDL closes its second connection and reads the last errors
// there: an event sent to a window already gone (its wake-up after the
// window was closed) is no error, and every other error still ends the
// program with Xlib's message. Run in a child process, which the second
// ends.
TEST(SdlDisplay, AfterTheWindowHasClosedAnEventSentToAGoneWindowIsNoErrorButOthersStillAre) {
  SKIP_UNLESS_WINDOW_TOOLS();
  VirtualDisplay display;
  std::string why;
  ASSERT_TRUE(display.Start(why)) << why;
  TempFolder folder;
  struct Case {
    const char* name;
    bool send_event;  // else the gone window is mapped
    bool ends_the_program;
  };
  const Case cases[] = {{"an event sent to a window that is gone", true, false},
                        {"a window that is gone mapped", false, true}};
  for (const Case& c : cases) {
    const std::string err_file = folder.Path() + "/err.txt";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
      setenv("DISPLAY", display.Name().c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("SDL_VIDEODRIVER");
      // Xlib's own handler to begin with, as in chifit (this process's
      // tests may have set another)
      void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
      if (!x11) _exit(101);
      auto set_handler = reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
      if (!set_handler) _exit(101);
      set_handler(nullptr);
      std::string open_why;
      std::unique_ptr<Presenter> presenter = MakeSdlPresenter(open_why);
      if (!presenter || !presenter->Open(open_why)) _exit(100);
      presenter->Close();
      auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
      auto send = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
      auto map = reinterpret_cast<int (*)(Display*, Window)>(dlsym(x11, "XMapWindow"));
      auto sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(x11, "XSync"));
      Display* d = open_display ? open_display(display.Name().c_str()) : nullptr;
      if (!d || !send || !map || !sync) _exit(102);
      const Window gone = 0x7ffffff0;  // of no client
      if (c.send_event) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = gone;
        event.xclient.format = 32;
        send(d, gone, False, NoEventMask, &event);
      } else {
        map(d, gone);
      }
      sync(d, False);
      _exit(0);
    }
    int wstatus = 0;
    ASSERT_TRUE(WaitUntil([&] { return waitpid(pid, &wstatus, WNOHANG) == pid; }, kLongWaitMs)) << c.name;
    ASSERT_TRUE(WIFEXITED(wstatus)) << c.name;
    const std::string err = ReadWholeFile(err_file);
    EXPECT_LT(WEXITSTATUS(wstatus), 100) << c.name << " (the window display could not be opened)\n" << err;
    if (c.ends_the_program) {
      EXPECT_NE(WEXITSTATUS(wstatus), 0) << c.name;
      EXPECT_NE(err.find("BadWindow"), std::string::npos) << c.name << "\n" << err;
      EXPECT_NE(err.find("X_MapWindow"), std::string::npos) << c.name << "\n" << err;
    } else {
      EXPECT_EQ(WEXITSTATUS(wstatus), 0) << c.name << "\n" << err;
      EXPECT_EQ(err.find("X Error"), std::string::npos) << c.name << "\n" << err;
    }
  }
}
#endif

}  // namespace
