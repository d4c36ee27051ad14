// The window presenter: chifit in one desktop window.
//
// The window shows whichever screen the models say is active (see
// SdlScreen.h for the picture) and turns the window's keyboard into keys
// of the keyboard queue (SdlKeys.h). Print Screen never reaches the
// program: it saves the screen as chifit-NNN.png in the current folder,
// written as the script display writes its pictures. A beep sounds
// through the sound device (SdlBeep.h), or flashes the window's border
// where there is none.
//
// Every wait blocks on the window's events with a timeout that is the
// next thing due (the text cursor's blink, the end of a title message or
// of a border flash), and the picture is drawn again only when the models
// or the window changed, so a wait for a key costs no CPU to speak of.
// Closing the window ends the program at once with status 0.

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/Console.h"
#include "platform/Graphics.h"
#include "platform/Keyboard.h"
#include "platform/Presenter.h"
#include "platform/ScreenPng.h"
#include "platform/presenters/Presenters.h"
#include "platform/presenters/sdl/SdlBeep.h"
#include "platform/presenters/sdl/SdlKeys.h"
#include "platform/presenters/sdl/SdlLibrary.h"
#include "platform/presenters/sdl/SdlScreen.h"

namespace {

constexpr const char* kTitle = "chifit";
constexpr int64_t kBlinkMs = 267;         // half a period of the text cursor's blink
constexpr int64_t kTitleMessageMs = 3000; // how long the title tells of a saved screen
constexpr int64_t kFlashMs = 150;         // the border flash that stands in for a beep
constexpr int64_t kPollFrameMs = 15;      // a busy program's polls redraw at most this often

bool HaveEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// SDL's X11 driver ends a wait for events by sending an event to the
// window over a second connection to the X server. When the window is
// closed just after such a wake-up (Quit typed, or the desktop closing
// it), a busy server may take the window's destruction, sent over the
// first connection, before the wake-up; the BadWindow error that follows
// is read when SDL closes the second connection, and Xlib's default
// answer prints it and ends the program with status 1. An event sent to a
// window that is already gone is harmless: that error alone is let pass,
// every other goes to the handler there was.
// The handler is put in place before SDL's driver starts: the driver keeps
// the handler it finds and gives it back as it ends, before it closes that
// second connection, so a handler set after it had started was gone when
// the error was read.
struct XErrorEventLayout {  // Xlib's XErrorEvent
  int type;
  void* display;
  unsigned long resourceid;
  unsigned long serial;
  unsigned char error_code;
  unsigned char request_code;
  unsigned char minor_code;
};
using XErrorHandlerFunction = int (*)(void*, XErrorEventLayout*);
XErrorHandlerFunction gOtherXErrors = nullptr;
constexpr unsigned char kBadWindow = 3;
constexpr unsigned char kXSendEvent = 25;

int LetAWakeupOfAClosedWindowPass(void* display, XErrorEventLayout* error) {
  if (error->error_code == kBadWindow && error->request_code == kXSendEvent) return 0;
  return gOtherXErrors ? gOtherXErrors(display, error) : 0;
}

// Before SDL's X11 driver starts; libX11 (the one the driver loads) stays
// loaded to the end. Nothing when there is no libX11.
void LetWakeupsOfAClosedWindowPass() {
  static void* const x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (!x11) return;
  using SetHandler = XErrorHandlerFunction (*)(XErrorHandlerFunction);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler"))) {
    const XErrorHandlerFunction previous = set(LetAWakeupOfAClosedWindowPass);
    if (previous != LetAWakeupOfAClosedWindowPass) gOtherXErrors = previous;
  }
}

// What the window shows; a different value means the picture is stale.
struct ShownState {
  DisplayMode mode = DisplayMode::Text;
  uint64_t text_generation = 0;
  uint64_t gfx_generation = 0;
  uint8_t bk_color = 0;
  int gfx_height = 0;
  int cur_x = 0, cur_y = 0;
  bool cursor_on = false;
  int border_px = 0;
};

class SdlPresenter : public Presenter {
 public:
  SdlPresenter() : start_(std::chrono::steady_clock::now()) {}
  ~SdlPresenter() override { Close(); }

  // Connects to the desktop. False, with a reason, when there is none to
  // be had; the window itself is opened by Open.
  bool StartVideo(std::string& why);
  bool Open(std::string& why) override;
  void WaitForKey() override;
  void Poll() override;
  void Pause(int delay_ms) override;
  void Beep() override;
  int64_t NowMs() override;
  void Close() override;

 private:
  void HandlePendingEvents();
  void HandleEvent(const SDL_Event& event);
  void HandleKeyDown(const SDL_KeyboardEvent& key);
  void HandleText(const char* utf8);
  // Ends title messages, flashes and finished beeps that are due.
  void RunTimers(int64_t now_ms);
  // Milliseconds until the next thing due, -1 when nothing is.
  int MsToNextTimer(int64_t now_ms) const;
  // Blocks until an event arrives or timeout_ms pass (-1: no limit).
  void WaitForEvent(int timeout_ms);
  ShownState WantedState(int64_t now_ms) const;
  // The text cursor blinks while the window has the keyboard; it stands
  // still while another window has it.
  bool Blinking() const {
    return gDisplayMode == DisplayMode::Text && screen_.window() &&
           (SDL_GetWindowFlags(screen_.window()) & SDL_WINDOW_INPUT_FOCUS) != 0;
  }
  void DrawIfChanged(bool limit_rate);
  void SaveScreen();

  std::chrono::steady_clock::time_point start_;
  SdlScreen screen_;
  bool video_ready_ = false;  // the video subsystem is initialised
  bool open_ = false;         // the window is there
  bool closed_ = false;
  ShownState shown_;
  bool shown_valid_ = false;  // the texture holds shown_
  bool need_present_ = false; // the window asked to be painted again
  int64_t last_draw_ms_ = 0;
  int64_t title_until_ms_ = 0;  // 0: the title is the plain one
  int64_t flash_until_ms_ = 0;  // 0: no border flash
  SdlBeeper beeper_;
  int last_shot_ = 0;  // the number of the last chifit-NNN.png written
};

bool SdlPresenter::StartVideo(std::string& why) {
  if (video_ready_) return true;
  // The program's own signal handling stays; a screen saver may still run;
  // a desktop compositor is not switched off for this window.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // A desktop window: X11 first (a Wayland desktop runs it through
  // XWayland, with the desktop's own title bar), else Wayland itself.
  // SDL_VIDEODRIVER in the environment still chooses another.
  if (!HaveEnv("SDL_VIDEODRIVER")) {
    std::string drivers;
    if (HaveEnv("DISPLAY")) drivers = "x11";
    if (HaveEnv("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (drivers.empty()) {
      why = "no desktop to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
      return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  LetWakeupsOfAClosedWindowPass();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = std::string("cannot open a window (") + SDL_GetError() + ")";
    SDL_Quit();
    return false;
  }
  video_ready_ = true;
  return true;
}

bool SdlPresenter::Open(std::string& why) {
  if (open_) return true;
  if (!StartVideo(why)) return false;

  // The largest whole multiple of the VGA screen that fits the desktop,
  // leaving room for the window's frame and the desktop's panels.
  // A desktop too small even for that gets a window that fits it, the
  // picture shrunk (SdlScreen.h).
  const int picture_h = std::max(kTextFrameHeight, std::min(gGfx.height, kGfxMaxHeight));
  int width = kGfxWidth, height = picture_h;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    const SDL_Rect fit = FitPicture(kGfxWidth, picture_h, usable.w - 32, usable.h - 64);
    if (fit.w > 0) {
      width = std::max(fit.w, kGfxWidth / 2);
      height = std::max(fit.h, kGfxMaxHeight / 2);
    }
  }
  if (!screen_.Create(kTitle, width, height, why)) {
    SDL_Quit();
    video_ready_ = false;
    return false;
  }
  SDL_StartTextInput();
  open_ = true;
  DrawIfChanged(false);
  return true;
}

int64_t SdlPresenter::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
      .count();
}

void SdlPresenter::WaitForKey() {
  if (!open_) {
    // Without a window no key can ever come.
    std::fputs("chifit: no window is open to read keys from\n", stderr);
    PlatformExit(1);
  }
  for (;;) {
    HandlePendingEvents();
    if (KeyBufferNotEmpty()) return;
    const int64_t now = NowMs();
    RunTimers(now);
    DrawIfChanged(false);
    WaitForEvent(MsToNextTimer(now));
  }
}

void SdlPresenter::Poll() {
  if (!open_) return;
  HandlePendingEvents();
  RunTimers(NowMs());
  DrawIfChanged(true);
}

void SdlPresenter::Pause(int delay_ms) {
  const int64_t deadline = NowMs() + std::max(0, delay_ms);
  if (!open_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, delay_ms)));
    return;
  }
  for (;;) {
    HandlePendingEvents();
    const int64_t now = NowMs();
    RunTimers(now);
    DrawIfChanged(false);
    if (now >= deadline) return;
    const int timer = MsToNextTimer(now);
    const int left = static_cast<int>(deadline - now);
    WaitForEvent(timer < 0 ? left : std::min(left, timer));
  }
}

void SdlPresenter::Beep() {
  if (!open_) return;
  if (beeper_.Beep(NowMs())) return;
  flash_until_ms_ = NowMs() + kFlashMs;
  DrawIfChanged(false);
}

void SdlPresenter::Close() {
  if (closed_) return;
  closed_ = true;
  beeper_.Close();
  if (open_) SDL_StopTextInput();
  screen_.Destroy();
  open_ = false;
  if (video_ready_ || beeper_.Initialised()) SDL_Quit();
  video_ready_ = false;
}

void SdlPresenter::HandlePendingEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
}

void SdlPresenter::WaitForEvent(int timeout_ms) {
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, timeout_ms < 0 ? -1 : timeout_ms)) HandleEvent(event);
}

void SdlPresenter::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      PlatformExit(0);
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          PlatformExit(0);
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          need_present_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
    case SDL_RENDER_TARGETS_RESET: {
      std::string why;
      screen_.RecreateTexture(why);
      shown_valid_ = false;
      break;
    }
    case SDL_KEYDOWN:
      HandleKeyDown(event.key);
      break;
    case SDL_TEXTINPUT:
      HandleText(event.text.text);
      break;
    default:
      break;
  }
}

void SdlPresenter::HandleKeyDown(const SDL_KeyboardEvent& key) {
  const SdlKeyAction action = SdlKeyDown(key.keysym.sym, key.keysym.mod, key.repeat != 0);
  if (action.key) KeyPush(action.key);
  if (action.save_screen) SaveScreen();
}

void SdlPresenter::HandleText(const char* utf8) {
  for (const KeyWord key : SdlTextKeys(utf8)) KeyPush(key);
}

void SdlPresenter::RunTimers(int64_t now_ms) {
  if (title_until_ms_ && now_ms >= title_until_ms_) {
    title_until_ms_ = 0;
    SDL_SetWindowTitle(screen_.window(), kTitle);
  }
  if (flash_until_ms_ && now_ms >= flash_until_ms_) flash_until_ms_ = 0;
  beeper_.RunTimers(now_ms);
}

int SdlPresenter::MsToNextTimer(int64_t now_ms) const {
  int64_t next = -1;
  auto consider = [&](int64_t at) {
    if (at <= 0) return;
    const int64_t in = std::max<int64_t>(1, at - now_ms);
    if (next < 0 || in < next) next = in;
  };
  if (Blinking()) consider(now_ms + kBlinkMs - now_ms % kBlinkMs);
  consider(title_until_ms_);
  consider(flash_until_ms_);
  consider(beeper_.DueMs());
  return static_cast<int>(next);
}

ShownState SdlPresenter::WantedState(int64_t now_ms) const {
  ShownState s;
  s.mode = gDisplayMode;
  if (s.mode == DisplayMode::Text) {
    s.text_generation = gTextScreen.generation;
    s.cur_x = gTextScreen.cur_x;
    s.cur_y = gTextScreen.cur_y;
    s.cursor_on = !Blinking() || (now_ms / kBlinkMs) % 2 == 0;
  } else {
    s.gfx_generation = gGfx.generation;
    s.bk_color = gGfx.bk_color;
    s.gfx_height = gGfx.height;
  }
  if (flash_until_ms_) {
    int w, h;
    screen_.OutputSize(w, h);
    s.border_px = std::max(4, std::min(w, h) / 60);
  }
  return s;
}

void SdlPresenter::DrawIfChanged(bool limit_rate) {
  if (!open_) return;
  const int64_t now = NowMs();
  const ShownState want = WantedState(now);
  const bool picture_stale =
      !shown_valid_ || want.mode != shown_.mode || want.text_generation != shown_.text_generation ||
      want.gfx_generation != shown_.gfx_generation || want.bk_color != shown_.bk_color ||
      want.gfx_height != shown_.gfx_height || want.cur_x != shown_.cur_x || want.cur_y != shown_.cur_y ||
      want.cursor_on != shown_.cursor_on;
  if (!picture_stale && !need_present_ && want.border_px == shown_.border_px) return;
  if (picture_stale && limit_rate && shown_valid_ && now - last_draw_ms_ < kPollFrameMs) return;
  if (picture_stale) {
    shown_valid_ = screen_.DrawModels(want.cursor_on);
    last_draw_ms_ = now;
  }
  screen_.Present(want.border_px);
  shown_ = want;
  need_present_ = false;
}

void SdlPresenter::SaveScreen() {
  const std::string name = NextShotName(last_shot_);
  // The text screen as the window shows it, without the blinking cursor.
  const bool ok = gDisplayMode == DisplayMode::Graphics ? WriteGraphicsPng(name) : WriteTextPng(name);
  const std::string title = ok ? std::string(kTitle) + " - screen saved as " + name
                               : std::string(kTitle) + " - could not save " + name;
  SDL_SetWindowTitle(screen_.window(), title.c_str());
  title_until_ms_ = NowMs() + kTitleMessageMs;
}

}  // namespace

// The presenter is made only when the desktop answers, so that a display
// named in the environment but out of reach leaves the choice to another
// presenter.
std::unique_ptr<Presenter> MakeSdlPresenter(std::string& why) {
  if (!OpenSdlLibrary(why)) return nullptr;
  auto presenter = std::make_unique<SdlPresenter>();
  if (!presenter->StartVideo(why)) return nullptr;
  why.clear();
  return presenter;
}

bool SdlPresenterBuilt() { return true; }
