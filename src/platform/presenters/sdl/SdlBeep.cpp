#include "platform/presenters/sdl/SdlBeep.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMaxQueuedBeeps = 3;  // beeps beyond this many waiting are dropped
}  // namespace

std::vector<float> BeepTone(int rate) {
  const int n = rate * kBeepMs / 1000;
  const int ramp = rate * kBeepRampMs / 1000;
  const double half_period = rate / (2.0 * kBeepHz);
  std::vector<float> samples(static_cast<size_t>(std::max(0, n)));
  for (int i = 0; i < n; ++i) {
    const float sign = (static_cast<int64_t>(std::floor(i / half_period)) % 2 == 0) ? 1.0f : -1.0f;
    const int edge = std::min(i, n - 1 - i);
    const float gain = edge < ramp ? static_cast<float>(edge) / ramp : 1.0f;
    samples[static_cast<size_t>(i)] = sign * kBeepVolume * gain;
  }
  return samples;
}

bool SdlBeeper::Beep(int64_t now_ms) {
  if (!Ready()) return false;
  const Uint32 tone_bytes = static_cast<Uint32>(tone_.size() * sizeof(float));
  if (SDL_GetQueuedAudioSize(device_) < tone_bytes * kMaxQueuedBeeps &&
      SDL_QueueAudio(device_, tone_.data(), tone_bytes) == 0) {
    SDL_PauseAudioDevice(device_, 0);
    const int64_t queued_ms = SDL_GetQueuedAudioSize(device_) * 1000LL / (sizeof(float) * rate_);
    until_ms_ = now_ms + queued_ms + kBeepMs;
  }
  return true;
}

void SdlBeeper::RunTimers(int64_t now_ms) {
  if (!until_ms_ || now_ms < until_ms_) return;
  if (SDL_GetQueuedAudioSize(device_) == 0) {
    // An open device plays silence all the time: it is closed until the next beep.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    until_ms_ = 0;
  } else {
    until_ms_ = now_ms + kBeepMs;
  }
}

void SdlBeeper::Close() {
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  until_ms_ = 0;
}

bool SdlBeeper::Ready() {
  if (device_) return true;
  if (!init_tried_) {
    init_tried_ = true;
    subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  }
  if (!subsystem_) return false;
  // No output device known (a machine without sound): no attempt to open
  // one, which would only fill the terminal with the sound library's complaints.
  if (SDL_GetNumAudioDevices(0) == 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!device_) return false;  // no device now; the next beep asks again
  rate_ = have.freq;
  tone_ = BeepTone(rate_);
  return true;
}
