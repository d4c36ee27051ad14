// chifit in a real terminal started from a plain `sh` (which, unlike an
// interactive bash, gives the terminal back as the program left it): every
// signal whose default action ends the program leaves the terminal modes,
// the normal screen and the cursor as they were; terminal types that cannot
// show the screens are refused with the reason.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/presenters/Presenters.h"
#include "support/Shell.h"

namespace {

namespace fs = std::filesystem;

// A private tmux server whose one pane runs `sh` in a fresh folder.
class ShPane {
 public:
  ShPane() {
    char tmpl[] = "/tmp/chifit-sh-XXXXXX";
    dir_ = mkdtemp(tmpl) ? tmpl : "";
    // The sanitizer build must let the crash signals through to chifit's own handler.
    const std::string shell =
        "env -u TMUX LANG=C.UTF-8 LC_ALL=C.UTF-8 PS1='sh$ ' "
        "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
        "handle_sigtrap=0 sh";
    Tmux("-f /dev/null new-session -d -s main -x 200 -y 40 -c " + ShellQuote(dir_) + " " + ShellQuote(shell));
    Tmux("set-option -g escape-time 0");
  }
  ~ShPane() {
    Tmux("kill-server");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Tmux(const std::string& args) const {
    return RunShell("tmux -S " + ShellQuote(dir_ + "/tmux.socket") + " " + args + " 2>&1").out;
  }
  void TypeLine(const std::string& text) const {
    Tmux("send-keys -t main -l " + ShellQuote(text));
    Tmux("send-keys -t main Enter");
  }
  std::string Screen() const { return Tmux("capture-pane -p -t main"); }
  // "1 0" when the pane shows the alternate screen with the cursor hidden.
  std::string AlternateAndCursor() const {
    return Tmux("display-message -p -t main '#{alternate_on} #{cursor_flag}'");
  }
  // Waits up to a minute for text on the screen; the text from there to the line's end.
  std::string WaitFor(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      const std::string screen = Screen();
      // The last one: the typed command line holds the text too, unexpanded.
      const size_t at = screen.rfind(text);
      if (at != std::string::npos && at + text.size() < screen.size() && screen[at + text.size()] != '$')
        return screen.substr(at, screen.find('\n', at) - at);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
  }
  pid_t ReadPid() const {
    std::ifstream in(dir_ + "/chifit.pid");
    pid_t pid = -1;
    in >> pid;
    return pid;
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace

TEST(TerminalFromSh, EveryEndingSignalLeavesTheTerminalAsItWas) {
  if (!TerminalPresenterBuilt()) GTEST_SKIP() << "chifit was built without the terminal display";
  ASSERT_EQ(std::system("tmux -V > /dev/null 2>&1"), 0) << "tmux is needed (scripts/install-deps)";
  std::vector<std::pair<const char*, int>> signals = {
      {"HUP", SIGHUP},   {"INT", SIGINT},       {"QUIT", SIGQUIT},     {"ILL", SIGILL},
      {"TRAP", SIGTRAP}, {"ABRT", SIGABRT},     {"BUS", SIGBUS},       {"FPE", SIGFPE},
      {"USR1", SIGUSR1}, {"SEGV", SIGSEGV},     {"USR2", SIGUSR2},     {"PIPE", SIGPIPE},
      {"ALRM", SIGALRM}, {"TERM", SIGTERM},     {"STKFLT", SIGSTKFLT}, {"XCPU", SIGXCPU},
      {"XFSZ", SIGXFSZ}, {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF},     {"IO", SIGIO},
      {"PWR", SIGPWR},   {"SYS", SIGSYS},       {"RTMIN", SIGRTMIN},   {"RTMAX", SIGRTMAX}};
  ShPane sh;
  ASSERT_NE(sh.WaitFor("sh$"), "") << sh.Screen();
  // One run: chifit started from sh, then its status, whether the terminal
  // modes are as before, and the main modes by name. A script of its own,
  // so that an interrupted chifit does not cut the line short.
  std::ofstream(sh.dir() + "/run.sh")
      << "printf '\\033[H\\033[2J'\n"
         "S=$(stty -g)\n"
         "sh -c 'echo $$ > chifit.pid; ulimit -c 0; exec \"$0\" --display=terminal' \""
      << CHIFIT_BINARY
      << "\"\n"
         "R=$?\n"
         "if [ \"$(stty -g)\" = \"$S\" ]; then M=same; else M=changed; fi\n"
         "echo \"END$1:$R:$M:$(stty -a | tr ' ;' '\\n\\n' | grep -x -e echo -e -echo -e icanon -e -icanon "
         "-e icrnl -e -icrnl -e ixon -e -ixon | tr '\\n' ,)\"\n";
  for (const auto& [name, sig] : signals) {
    // Given chifit started from sh, waiting in the data file chooser
    std::remove((sh.dir() + "/chifit.pid").c_str());
    const std::string tag = std::string("END") + name + ":";
    sh.TypeLine(std::string("sh run.sh ") + name);
    ASSERT_NE(sh.WaitFor("Enter number of data file to use:"), "") << name << "\n" << sh.Screen();
    const pid_t pid = sh.ReadPid();
    ASSERT_GT(pid, 0) << name;
    // When the signal is sent
    ASSERT_EQ(kill(pid, sig), 0) << name;
    // Then chifit ends by it, with every terminal mode as before (echo,
    // line editing, CR to NL, flow control among them), the normal screen
    // shown and the cursor visible
    const std::string line = sh.WaitFor(tag);
    EXPECT_EQ(line, tag + std::to_string(128 + sig) + ":same:icrnl,ixon,icanon,echo,") << sh.Screen();
    EXPECT_EQ(sh.AlternateAndCursor(), "0 1\n") << name;
  }
}

TEST(TerminalFromSh, TerminalTypesThatCannotShowTheScreensAreRefused) {
  if (!TerminalPresenterBuilt()) GTEST_SKIP() << "chifit was built without the terminal display";
  ASSERT_EQ(std::system("tmux -V > /dev/null 2>&1"), 0) << "tmux is needed (scripts/install-deps)";
  const std::pair<const char*, const char*> cases[] = {
      {"dumb", "No Graphics:the terminal type \"dumb\" cannot move the cursor (no \"cup\" capability)"},
      {"unknown", "No Graphics:the terminal type \"unknown\" is not known"},
  };
  ShPane sh;
  ASSERT_NE(sh.WaitFor("sh$"), "") << sh.Screen();
  for (const auto& [term, said] : cases) {
    // Given a terminal type that cannot address the cursor, or none that is known
    const std::string tag = std::string("STATUS") + term + ":";
    // When chifit is started on it
    sh.TypeLine("TERM=" + std::string(term) + " " + CHIFIT_BINARY + " --display=terminal; echo " + tag + "$?");
    // Then it ends with status 1 and the reason, leaving the terminal as it was
    EXPECT_EQ(sh.WaitFor(tag), tag + "1") << sh.Screen();
    EXPECT_NE(sh.Screen().find(said), std::string::npos) << sh.Screen();
    EXPECT_EQ(sh.AlternateAndCursor(), "0 1\n") << term;
  }
}
