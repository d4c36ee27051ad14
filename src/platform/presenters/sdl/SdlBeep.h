#pragma once
// The window's beep: a soft square wave of 800 Hz for 150 ms through the
// sound device, which is open only while a beep sounds (an open device
// plays silence all the time). Without a sound device the window flashes
// its border instead (the presenter's part).

#include <SDL.h>

#include <cstdint>
#include <vector>

inline constexpr int kBeepHz = 800;
inline constexpr int kBeepMs = 150;
inline constexpr float kBeepVolume = 0.15f;
inline constexpr int kBeepRampMs = 5;  // fade in and out, so the tone does not click

// One beep at rate samples a second: the square wave with short linear
// fades at both ends, mono float samples.
std::vector<float> BeepTone(int rate);

class SdlBeeper {
 public:
  SdlBeeper() = default;
  SdlBeeper(const SdlBeeper&) = delete;
  SdlBeeper& operator=(const SdlBeeper&) = delete;
  ~SdlBeeper() { Close(); }

  // Sounds one beep (beeps beyond a few already waiting are dropped).
  // False when there is no sound device to sound it on.
  bool Beep(int64_t now_ms);
  // Closes the device once the beeps have played out.
  void RunTimers(int64_t now_ms);
  // When RunTimers has something to do; 0: nothing.
  int64_t DueMs() const { return until_ms_; }
  // True once SDL's audio was initialised (SDL_Quit ends it).
  bool Initialised() const { return subsystem_; }
  void Close();

 private:
  bool Ready();

  bool init_tried_ = false;
  bool subsystem_ = false;     // SDL's audio is initialised
  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  std::vector<float> tone_;
  int64_t until_ms_ = 0;       // when the open device has played out
};
