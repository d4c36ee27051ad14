#pragma once
// chafa is opened only when the terminal display draws iTerm2 images, so
// that every other run starts without loading chafa and glib.

#include <string>

// Opens libchafa and finds every chafa function the iTerm2 images call
// (once; later calls say what the first one found). False, with the
// reason, when it is not installed or lacks one of them.
bool OpenChafaLibrary(std::string& why);
