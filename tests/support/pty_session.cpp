#include "tests/support/pty_session.h"
#include "tests/support/screen_text.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

extern char** environ;

namespace {

// Bounds on waiting for a program that misbehaves, not measurements.
constexpr int READ_TIMEOUT_MS = 20000;
constexpr int RAW_MODE_POLL_MS = 5;
constexpr int RAW_MODE_TRIES = 4000;

std::vector<std::string> session_environment(const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<std::string> result;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 4) != "UTIL") result.emplace_back(*e);
  for (const char* port : {"UTILCOM1", "UTILCOM2", "UTILCOM3", "UTILCOM4", "UTILLPT1", "UTILLPT2"}) {
    bool named = false;
    for (const auto& given : env) named = named || given.first == port;
    if (!named) result.push_back(std::string(port) + "=");
  }
  for (const auto& [name, value] : env) result.push_back(name + "=" + value);
  return result;
}

}  // namespace

PtySession::PtySession(const std::string& program, const std::string& cwd,
                       const std::vector<std::pair<std::string, std::string>>& env, void (*in_child)())
    : PtySession(std::vector<std::string>{program}, cwd, env, in_child) {}

PtySession::PtySession(const std::vector<std::string>& argv, const std::string& cwd,
                       const std::vector<std::pair<std::string, std::string>>& env, void (*in_child)()) {
  std::vector<std::string> envs = session_environment(env);
  std::vector<std::string> args = argv;
  pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    if (in_child) in_child();
    std::vector<char*> envp;
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> arg_pointers;
    for (auto& a : args) arg_pointers.push_back(a.data());
    arg_pointers.push_back(nullptr);
    execve(args[0].c_str(), arg_pointers.data(), envp.data());
    _exit(127);
  }
}

PtySession::~PtySession() {
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool PtySession::read_some(int timeout_ms) {
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  char buffer[4096];
  ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;  // EIO: the program has closed the terminal
  raw_screen_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

// Both ends share one termios: the program has taken the keyboard once
// echo is off. Keys typed before that would be echoed by the terminal.
bool PtySession::wait_until_raw() {
  for (int i = 0; i < RAW_MODE_TRIES && !raw_seen_; ++i) {
    termios t;
    if (tcgetattr(master_, &t) == 0 && !(t.c_lflag & ECHO))
      raw_seen_ = true;
    else
      read_some(RAW_MODE_POLL_MS);
  }
  return raw_seen_;
}

void PtySession::type(std::string_view keys) {
  if (!wait_until_raw()) throw std::runtime_error("the program never took the keyboard");
  send(keys);
}

void PtySession::send(std::string_view keys) {
  while (!keys.empty()) {
    ssize_t n = write(master_, keys.data(), keys.size());
    if (n <= 0) throw std::runtime_error("typing failed");
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool PtySession::wait_for_local_modes(unsigned on, unsigned off) {
  for (int i = 0; i < RAW_MODE_TRIES; ++i) {
    unsigned local = modes().c_lflag;
    if ((local & on) == on && (local & off) == 0) return true;
    read_some(RAW_MODE_POLL_MS);
  }
  return false;
}

termios PtySession::modes() const {
  termios t{};
  if (tcgetattr(master_, &t) != 0) throw std::runtime_error("the terminal has no modes");
  return t;
}

void PtySession::send_signal(int sig) { kill(pid_, sig); }

bool PtySession::wait_for(std::string_view text, int count) {
  while (count_of(screen(), text) < count)
    if (!read_some(READ_TIMEOUT_MS)) return false;
  return true;
}

std::string PtySession::screen() const {
  std::string text;
  for (std::size_t i = 0; i < raw_screen_.size(); ++i)
    if (!(raw_screen_[i] == '\r' && i + 1 < raw_screen_.size() && raw_screen_[i + 1] == '\n')) text += raw_screen_[i];
  return text;
}

int PtySession::wait_exit() {
  if (status_ >= 0) return status_;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(READ_TIMEOUT_MS);
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    read_some(RAW_MODE_POLL_MS);
  if (ended != pid_) return -1;
  while (read_some(0)) {
  }
  termios t;
  if (tcgetattr(master_, &t) == 0) local_modes_ = t.c_lflag;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_;
}
