#pragma once
// A shared library opened when a feature first needs it (the window
// display's SDL, the figures' cairo, the terminal images' chafa) rather
// than linked, so that a run without that feature never loads it; its
// functions found by name. Each user lists its functions once and defines
// them as calls through the pointers found here.

#include <string>

struct OpenedLibrary {
  void* handle = nullptr;  // null where the file could not be opened
  bool ok = false;         // every function found
  std::string why;         // what the feature needs, where it cannot have it
};

// The library file opened; where it cannot be, why is NEEDS with the
// loader's reason ("figures need cairo (libcairo.so.2: cannot open ...)").
OpenedLibrary OpenLibrary(const char* file, const char* needs);

// The address of the function NAME in the opened library, or null with
// why "NEEDS_VERSION (FILE has no NAME)".
void* FindLibrarySymbol(OpenedLibrary& library, const char* file, const char* needs_version, const char* name);

template <typename F>
bool FindLibraryFunction(OpenedLibrary& library, const char* file, const char* needs_version, const char* name,
                         F& function) {
  function = reinterpret_cast<F>(FindLibrarySymbol(library, file, needs_version, name));
  return function != nullptr;
}

// A call through a pointer that was never found comes before the library
// was opened: a fault of this program, said and ended.
[[noreturn]] void CalledBeforeOpened(const char* name, const char* library_name);

template <typename F>
F FoundFunction(F function, const char* name, const char* library_name) {
  if (!function) CalledBeforeOpened(name, library_name);
  return function;
}
