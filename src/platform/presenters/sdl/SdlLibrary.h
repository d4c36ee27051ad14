#pragma once
// SDL2 is opened only when the window display is chosen, so that a run
// without a window (the terminal, the script display, a batch fit) starts
// without loading SDL and the dozens of libraries SDL itself links.

#include <string>

// Opens libSDL2 and finds every SDL function the window display calls
// (once; later calls say what the first one found). False, with the
// reason, when it is not installed or lacks one of them.
bool OpenSdlLibrary(std::string& why);
