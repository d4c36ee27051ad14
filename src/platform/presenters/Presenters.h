#pragma once
// The three presenters and how one is chosen at start-up.

#include <memory>
#include <string>

#include "platform/Presenter.h"

// The terminal presenter: null, with a reason, when it was not built or
// standard input and output are not terminals.
std::unique_ptr<Presenter> MakeTerminalPresenter(std::string& why);
// The window presenter: null, with a reason, when it was not built.
std::unique_ptr<Presenter> MakeSdlPresenter(std::string& why);
bool TerminalPresenterBuilt();
bool SdlPresenterBuilt();
