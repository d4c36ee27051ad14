// chifit in a pseudo-terminal that answers its start-up questions with
// hostile replies: sizes out of any terminal's range, zero sizes, answers
// after the wait, pieces that never end, and more replies in the middle of
// the session. The session ends normally, the terminal is given back, no
// reply's byte is taken for a key, and the plot falls back as with no reply.

#include <gtest/gtest.h>

#include "platform/presenters/Presenters.h"

#ifdef CHIFIT_HAVE_TERMINAL

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <new>
#include <thread>

#include "platform/presenters/terminal/TerminalRestore.h"
#include "support/E2E.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// chifit on the slave side of a pseudo-terminal, the test its terminal.
class PtySession {
 public:
  PtySession(const std::string& dir, const std::vector<std::string>& args) {
    struct winsize ws {};
    ws.ws_col = 100;
    ws.ws_row = 30;
    // The modes the terminal has before chifit runs, taken before the
    // child starts (it may set its own before this process runs again)
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) return;
    tcgetattr(master_, &before_);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave) != 0) _exit(125);
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      setenv("CHIFIT_QUERY_MS", "100", 1);
      for (const char* name : {"TMUX", "STY", "KITTY_WINDOW_ID", "CHIFIT_GRAPHICS", "TERM_PROGRAM", "DISPLAY",
                               "WAYLAND_DISPLAY"})
        unsetenv(name);
      std::vector<char*> argv{const_cast<char*>(CHIFIT_BINARY)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(CHIFIT_BINARY, argv.data());
      _exit(127);
    }
    close(slave);
  }
  ~PtySession() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }
  // Reads what chifit wrote until text appears (true) or ms pass.
  bool ReadUntil(const std::string& text, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) {
      if (out_.find(text, seen_) != std::string::npos) {
        seen_ = out_.find(text, seen_) + text.size();
        return true;
      }
      ReadFor(20);
    }
    return false;
  }
  void ReadFor(int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (auto left = ms; left > 0;
         left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count())) {
      struct pollfd p {master_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buf[65536];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return;
      out_.append(buf, static_cast<size_t>(n));
    }
  }
  void Send(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // The exit status once chifit ended (within a minute), else -1.
  int Wait() {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (Clock::now() < deadline) {
      ReadFor(20);
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        ReadFor(50);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }
  bool ModesAsBefore() {
    struct termios now {};
    tcgetattr(master_, &now);
    return now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag;
  }
  const std::string& out() const { return out_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  struct termios before_ {};
  std::string out_;
  size_t seen_ = 0;
};

struct Folder {
  Folder() {
    char tmpl[] = "/tmp/chifit-replies-XXXXXX";
    path = mkdtemp(tmpl) ? tmpl : "";
    fs::copy_file(CHIFIT_SOURCE_DIR "/examples/DECAY.DAT", path + "/DECAY.DAT");
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

TEST(TerminalReplies, HostileRepliesChooseNoKeyAndTheSessionEndsWithTheTerminalGivenBack) {
  Folder dir;
  PtySession s(dir.path, {"--display=terminal", "--printer=REC.TXT", "DECAY.DAT"});
  // Given a terminal that answers the size questions with a cell of a
  // million pixels and an area of none, begins its name and never ends it
  ASSERT_TRUE(s.ReadUntil("\033[c", 10000)) << s.out();
  s.Send("\033[6;1000000;1000000t\033[4;0;0t\033[6;" + std::string(100000, '9') + ";9t\033P>|xTerm(");
  // and answers the rest after the wait (CHIFIT_QUERY_MS=100): the name's
  // end with letters of the catalog in it, then the attributes (sixel)
  std::this_thread::sleep_for(std::chrono::milliseconds(180));
  s.Send("Tchebychev)\033\\\033[?62;4;22c");
  ASSERT_TRUE(s.ReadUntil("Catalog", 10000)) << s.out();
  // When the user has chosen the power series, accepted the range and
  // typed 3 for the terms, and more replies come before the Enter, in
  // pieces as on a slow link (digits among them), the last one never ended
  for (const char* keys : {"P\r", "\r", "3"}) {
    s.Send(keys);
    s.ReadFor(600);
  }
  for (const char* piece : {"\033[6;20;1", "0t\033_Gi=31;OK\033\\\033]11;rgb:0000/0000/0000\a", "\033P>|",
                            "xTerm(379)\033\\", "\033[?62;4c\033[4;0;", "0t\033P>|", "Legendre 1.0"}) {
    s.Send(piece);
    s.ReadFor(60);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  s.ReadFor(100);
  // and the user ends the number, accepts the fit, quits and prints the record
  for (const char* keys : {"\r", "y", "Q", "Y"}) {
    s.Send(keys);
    s.ReadFor(600);
  }
  // Then chifit ends normally with the terminal as it was
  EXPECT_EQ(s.Wait(), 0) << s.out().substr(s.out().size() > 2000 ? s.out().size() - 2000 : 0);
  EXPECT_TRUE(s.ModesAsBefore());
  EXPECT_NE(s.out().rfind("\033[?1049l"), std::string::npos) << "the alternate screen is left";
  // the record is the one of the keys typed: no reply chose a family
  const std::string record = ReadWholeFile(dir.path + "/REC.TXT");
  EXPECT_NE(record.find("function Powerseries"), std::string::npos) << record;
  EXPECT_NE(record.find("a2 ="), std::string::npos) << record;
  EXPECT_EQ(record.find("a3 ="), std::string::npos) << record;
  // and the plot was drawn in characters, as for a terminal that says nothing
  // in time: no sixel image of a million-pixel cell
  EXPECT_EQ(s.out().find("\033Pq"), std::string::npos);
}

TEST(TerminalReplies, AFailedAllocationWhileTheTerminalIsTakenGivesItBackWithAMessage) {
  // Given a terminal taken by the presenter in a child process
  int master = -1;
  struct winsize ws {};
  ws.ws_col = 100;
  ws.ws_row = 30;
  int err_pipe[2];
  ASSERT_EQ(pipe(err_pipe), 0);
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(err_pipe[1], STDERR_FILENO);
    setenv("TERM", "xterm-256color", 1);
    setenv("CHIFIT_GRAPHICS", "braille", 1);
    unsetenv("TMUX");
    std::string why;
    std::unique_ptr<Presenter> p = MakeTerminalPresenter(why);
    if (!p || !p->Open(why)) _exit(100);
    // When an allocation fails (operator new calls its handler)
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) _exit(101);
    handler();
    _exit(102);  // never reached
  }
  close(err_pipe[1]);
  std::string out;
  int status = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline && waitpid(pid, &status, WNOHANG) != pid) {
    struct pollfd p {master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      char buf[4096];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) out.append(buf, static_cast<size_t>(n));
    }
  }
  std::string err;
  char buf[512];
  for (ssize_t n; (n = read(err_pipe[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<size_t>(n));
  close(err_pipe[0]);
  struct termios after {};
  tcgetattr(master, &after);
  close(master);
  // Then the program ends with status 1 and a message, the terminal given back
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(err.find("chifit: out of memory while showing the screens"), std::string::npos) << err;
  EXPECT_NE(out.rfind("\033[?1049l"), std::string::npos);
  EXPECT_TRUE(after.c_lflag & ICANON);
  EXPECT_TRUE(after.c_lflag & ECHO);
}

}  // namespace

#endif  // CHIFIT_HAVE_TERMINAL
