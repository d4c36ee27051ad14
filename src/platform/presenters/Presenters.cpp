// Stand-ins for the presenters that were not built on this machine.

#include "platform/presenters/Presenters.h"

#ifndef CHIFIT_HAVE_TERMINAL
std::unique_ptr<Presenter> MakeTerminalPresenter(std::string& why) {
  why = "this chifit was built without the terminal display (ncursesw and chafa)";
  return nullptr;
}
bool TerminalPresenterBuilt() { return false; }
#endif

#ifndef CHIFIT_HAVE_SDL
std::unique_ptr<Presenter> MakeSdlPresenter(std::string& why) {
  why = "this chifit was built without the window display (SDL2)";
  return nullptr;
}
bool SdlPresenterBuilt() { return false; }
#endif
