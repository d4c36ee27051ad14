#pragma once
// The PC services as in-memory models: the text console, the graphics
// screen, the keyboard, the clock and pauses, files, the directory and the
// printer. Presenters show the models; see Presenter.h.

#include "platform/Console.h"
#include "platform/Format.h"
#include "platform/Graphics.h"
#include "platform/Keyboard.h"
#include "platform/Presenter.h"
#include "platform/Services.h"
