#pragma once
// cairo is opened only when a figure is drawn, so that a run that draws
// none (the displays, a batch fit without --figure) starts without loading
// cairo and the libraries it links.

#include <string>

// Opens libcairo and finds every cairo function the figures call (once;
// later calls say what the first one found). False, with the reason, when
// it is not installed or lacks one of them.
bool OpenCairoLibrary(std::string& why);

// Gives back cairo's font caches and fontconfig's configuration, where
// cairo was opened, so that a leak checker sees none at exit.
void ReleaseCairoCaches();
