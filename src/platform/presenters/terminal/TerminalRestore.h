#pragma once
// Giving the terminal back from a signal handler.
//
// Everything the handler needs is prepared in plain memory while the
// terminal is taken: the terminal modes found at start and the bytes that
// leave the alternate screen, show the cursor and reset the colours. The
// handler of a signal that ends the program (Ctrl-C, SIGTERM, SIGHUP,
// SIGQUIT, and the crashes SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// writes them with async-signal-safe calls only, sets the modes, and then
// lets the signal take its usual course.

#include <termios.h>

#include <string>

// Prepares what the handler writes and the modes it sets (the bytes are
// cut to the room kept for them).
void ArmTerminalRestore(int in_fd, int out_fd, const struct termios& tty, const std::string& bytes);
// The terminal was given back the ordinary way: the handler does nothing.
void DisarmTerminalRestore();

// While the terminal is taken, a failed allocation (operator new) gives
// the terminal back, says so on standard error and ends the program with
// status 1, instead of an abort that leaves the terminal in raw mode.
void InstallOutOfMemoryHandler();
void RemoveOutOfMemoryHandler();
// What that handler does (for the tests, in a child process).
[[noreturn]] void EndForLackOfMemory();

// The dispositions the program had before the terminal was taken; ncurses
// puts its own handlers in place when it starts, which ours then replace.
void SaveSignalDispositions();
// Our handlers for the ending signals, and a note of SIGCONT.
void InstallSignalHandlers();
// The dispositions saved before.
void RemoveSignalHandlers();

// True once after the program was stopped and continued (the terminal
// may show something else by then).
bool TakeContinued();
