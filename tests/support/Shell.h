#pragma once
// Shell commands for the tests that drive other programs (tmux, xterm,
// dpkg, man, the scripts): the command's output and its exit status.

#include <string>

struct ShellRun {
  int status = -1;  // exit status; -1 when the command did not end normally
  std::string out;  // standard output (and error where the command redirects it)
};

// Runs COMMAND with sh; the command redirects its standard error itself.
ShellRun RunShell(const std::string& command);

// S quoted for sh: in single quotes, each single quote written as '\''.
std::string ShellQuote(const std::string& s);
