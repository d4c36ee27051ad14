// The SDL functions the window display calls, each defined here as a call
// through a pointer that OpenSdlLibrary finds in libSDL2 when the window
// display is chosen. A new SDL call in the window display needs one line
// in kSdlFunctions below (the linker names any that is missing).

#include "platform/presenters/sdl/SdlLibrary.h"

#include "platform/OpenedLibrary.h"

#include <SDL.h>


// X(return type, name, (parameters), (arguments)), as SDL.h declares them.
#define CHIFIT_SDL_FUNCTIONS(X)                                                                             \
  X(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))                                             \
  X(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags), (window, index, flags)) \
  X(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),    \
    (renderer, format, access, w, h))                                                                       \
  X(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),            \
    (title, x, y, w, h, flags))                                                                             \
  X(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))                                       \
  X(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture))                                           \
  X(void, SDL_DestroyWindow, (SDL_Window * window), (window))                                               \
  X(int, SDL_GetDisplayUsableBounds, (int display, SDL_Rect* rect), (display, rect))                        \
  X(const char*, SDL_GetError, (void), ())                                                                  \
  X(int, SDL_GetNumAudioDevices, (int iscapture), (iscapture))                                              \
  X(Uint32, SDL_GetQueuedAudioSize, (SDL_AudioDeviceID dev), (dev))                                         \
  X(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h), (renderer, w, h))            \
  X(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window))                                            \
  X(int, SDL_InitSubSystem, (Uint32 flags), (flags))                                                        \
  X(int, SDL_LockTexture, (SDL_Texture * texture, const SDL_Rect* rect, void** pixels, int* pitch),         \
    (texture, rect, pixels, pitch))                                                                         \
  X(SDL_AudioDeviceID, SDL_OpenAudioDevice,                                                                 \
    (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,              \
     int allowed_changes),                                                                                  \
    (device, iscapture, desired, obtained, allowed_changes))                                                \
  X(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))                     \
  X(int, SDL_PollEvent, (SDL_Event * event), (event))                                                       \
  X(int, SDL_QueueAudio, (SDL_AudioDeviceID dev, const void* data, Uint32 len), (dev, data, len))           \
  X(void, SDL_Quit, (void), ())                                                                             \
  X(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer))                                            \
  X(int, SDL_RenderCopy,                                                                                    \
    (SDL_Renderer * renderer, SDL_Texture * texture, const SDL_Rect* src, const SDL_Rect* dst),             \
    (renderer, texture, src, dst))                                                                          \
  X(int, SDL_RenderFillRects, (SDL_Renderer * renderer, const SDL_Rect* rects, int count),                  \
    (renderer, rects, count))                                                                               \
  X(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))                                         \
  X(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))                            \
  X(SDL_bool, SDL_SetHintWithPriority, (const char* name, const char* value, SDL_HintPriority priority),    \
    (name, value, priority))                                                                                \
  X(int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),             \
    (renderer, r, g, b, a))                                                                                 \
  X(int, SDL_SetTextureScaleMode, (SDL_Texture * texture, SDL_ScaleMode mode), (texture, mode))             \
  X(void, SDL_SetWindowMinimumSize, (SDL_Window * window, int min_w, int min_h), (window, min_w, min_h))    \
  X(void, SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title))                    \
  X(void, SDL_StartTextInput, (void), ())                                                                   \
  X(void, SDL_StopTextInput, (void), ())                                                                    \
  X(void, SDL_UnlockTexture, (SDL_Texture * texture), (texture))                                            \
  X(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout))

namespace {

// This is the versioned run-time name, which a machine has without SDL's development files. It
// also goes to each lookup, beside the name of the function sought.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// The table of found functions, one pointer for each entry of the list. A member bears the same
// name as the SDL function it stands for, so sdl.SDL_Quit is the pointer and plain SDL_Quit the
// function defined at the end.
struct SdlFunctions {
// For the entry of SDL_Quit this gives void(SDLCALL* SDL_Quit) (void) = nullptr; SDLCALL keeps the
// pointer's calling convention that of SDL's own declaration.
#define CHIFIT_SDL_POINTER(ret, name, params, args) ret(SDLCALL* name) params = nullptr;
  CHIFIT_SDL_FUNCTIONS(CHIFIT_SDL_POINTER)
#undef CHIFIT_SDL_POINTER
};

// Shared by OpenOnce, which has it filled, and the functions at the end, which call through it.
// Its members all start as constants, so no start-up code of another file can see it half set up.
SdlFunctions sdl;

// Opens the library, then looks up the list's functions in order and gives up at the first one
// that fails. Pointers found before that stay set, so a pointer that is not null does not mean the
// whole table can be used: ok tells that.
OpenedLibrary OpenOnce() {
  OpenedLibrary lib = OpenLibrary(kSdlLibrary, "the window display needs SDL2");
  if (!lib.handle) return lib;
// Expanded inside OpenOnce, so its return leaves that function at the first failed lookup. The
// version in the text follows from the list: SDL_SetTextureScaleMode came with SDL 2.0.12, so an
// older library may open and still fail here.
#define CHIFIT_SDL_FIND(ret, name, params, args) \
  if (!FindLibraryFunction(lib, kSdlLibrary, "the window display needs SDL2 2.0.12 or later", #name, sdl.name)) return lib;
  CHIFIT_SDL_FUNCTIONS(CHIFIT_SDL_FIND)
#undef CHIFIT_SDL_FIND
  lib.ok = true;
  // Reached only when every lookup has succeeded.
  return lib;
}

}  // namespace

bool OpenSdlLibrary(std::string& why) {
  // The language runs this initialiser once, even if two threads arrive together. A failure is
  // kept like a success, so SDL installed while the program runs is noticed only at the next
  // start.
  static const OpenedLibrary opened = OpenOnce();
  // Assigned on success too, so whatever text the caller had in why is replaced.
  why = opened.why;
  return opened.ok;
}

// For SDL_GetWindowFlags the body becomes return FoundFunction(sdl.SDL_GetWindowFlags,
// "SDL_GetWindowFlags", "SDL2") (window); since args brings its own parentheses. Functions
// returning void fit the same form, because C++ lets them return a void expression.
#define CHIFIT_SDL_DEFINE(ret, name, params, args) \
  extern "C" ret SDLCALL name params { return FoundFunction(sdl.name, #name, "SDL2") args; }
// These stand outside the unnamed namespace so that the window display's other files link to them.
// SDL.h has already declared each one, so an entry whose types differ from the header fails to
// compile here. The pointers are null until OpenSdlLibrary has run, which is why MakeSdlPresenter
// calls it before StartVideo makes the first SDL call.
CHIFIT_SDL_FUNCTIONS(CHIFIT_SDL_DEFINE)
#undef CHIFIT_SDL_DEFINE
