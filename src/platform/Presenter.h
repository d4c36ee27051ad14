#pragma once
// A presenter shows the text and graphics models to a person (or a test)
// and supplies keys and time. It never decides anything the system decides.

#include <cstdint>
#include <memory>
#include <string>

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Called once by GfxOpen. False, with a reason, when this presenter
  // cannot show the graphics screen.
  virtual bool Open(std::string& why) = 0;
  // Shows the models and blocks until at least one key is in the queue.
  virtual void WaitForKey() = 0;
  // Never blocks: shows the models and moves waiting host keys to the queue.
  virtual void Poll() = 0;
  // Waits delay_ms while the display stays live.
  virtual void Pause(int delay_ms) = 0;
  virtual void Beep() = 0;
  // Milliseconds since start, for the clock.
  virtual int64_t NowMs() = 0;
  // A byte was read by the program (script presenter logs it).
  virtual void KeyRead(uint8_t) {}
  // Restores the host (terminal modes, window); called once on every way out.
  virtual void Close() = 0;
};

// The presenter in use, or null when none could be had.
Presenter* CurrentPresenter();
void SetPresenter(std::unique_ptr<Presenter> presenter);
// The reason why no presenter could be had, shown by GfxErrorText.
// Forgets the open failure, the exit messages and a started exit; the
// presenter in use stays.
void ResetPresenterState();
void SetPresenterFailure(const std::string& why);
const std::string& PresenterFailure();

// A line shown to the user after the screen is closed at exit (standard
// output for status 0, standard error otherwise).
void PlatformExitMessage(const std::string& line);
// A note for standard error after the screen is closed at exit, whatever
// the status (after the messages above).
void PlatformExitNote(const std::string& line);
// The one way out of the program: closes the presenter, then exits.
[[noreturn]] void PlatformExit(int status);
