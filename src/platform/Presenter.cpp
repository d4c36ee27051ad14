/*
 * Holds the presenter in use and the lines to print at exit, and ends the program in one place.
 * Lines are only collected while the presenter is up; PlatformExit closes it first and prints them
 * afterwards, messages before notes, so that they land on the restored host screen.
 */
#include "platform/Presenter.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
std::unique_ptr<Presenter> current;
std::string failure;
std::vector<std::string> exit_messages;
std::vector<std::string> exit_notes;
bool exiting = false;
}  // namespace

Presenter* CurrentPresenter() { return current.get(); }

void SetPresenter(std::unique_ptr<Presenter> presenter) {
  if (current) current->Close();
  current = std::move(presenter);
}

void ResetPresenterState() {
  failure.clear();
  exit_messages.clear();
  exit_notes.clear();
  exiting = false;
}

void SetPresenterFailure(const std::string& why) { failure = why; }
const std::string& PresenterFailure() { return failure; }

void PlatformExitMessage(const std::string& line) { exit_messages.push_back(line); }
void PlatformExitNote(const std::string& line) { exit_notes.push_back(line); }

void PlatformExit(int status) {
  if (!exiting) {
    // Set before Close, so that a PlatformExit called again from inside it skips the closing and
    // printing.
    exiting = true;
    if (current) current->Close();
    FILE* out = status == 0 ? stdout : stderr;
    for (const std::string& line : exit_messages) std::fprintf(out, "%s\n", line.c_str());
    for (const std::string& line : exit_notes) std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
  }
  std::exit(status);
}
