// Shared libraries opened on first need (see OpenedLibrary.h).

#include "platform/OpenedLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

OpenedLibrary OpenLibrary(const char* file, const char* needs) {
  OpenedLibrary library;
  // RTLD_NOW makes unresolved symbols fail here, with a reason, rather than at a later call;
  // RTLD_LOCAL keeps the library's names out of the lookups of libraries loaded afterwards.
  library.handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!library.handle) {
    const char* err = dlerror();
    library.why = std::string(needs) + " (" + (err ? err : file) + ")";
  }
  return library;
}

void* FindLibrarySymbol(OpenedLibrary& library, const char* file, const char* needs_version, const char* name) {
  void* symbol = library.handle ? dlsym(library.handle, name) : nullptr;
  // A null handle also ends up here and replaces the loader's reason, so that reason lasts only if
  // the caller stops after a failed open.
  if (!symbol) library.why = std::string(needs_version) + " (" + file + " has no " + name + ")";
  return symbol;
}

void CalledBeforeOpened(const char* name, const char* library_name) {
  std::fprintf(stderr, "chifit: %s called before %s was opened\n", name, library_name);
  std::abort();
}
