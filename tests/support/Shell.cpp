/*
 * Runs a command through popen, reading its output to the end before pclose yields the wait
 * status, and quotes single words for use in such commands.
 */
#include "support/Shell.h"

#include <sys/wait.h>

#include <cstdio>

ShellRun RunShell(const std::string& command) {
  ShellRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  // For example, it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
