#include "tests/support/sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

#ifndef Q57_SIM_PROGRAM
#define Q57_SIM_PROGRAM "q57sim"
#endif

namespace {

constexpr int POLL_STEP_MS = 10;

std::string read_if_there(const std::string& path) {
  try {
    return read_file_bytes(path);
  } catch (const std::runtime_error&) {
    return {};
  }
}

// Polls `ready` every few milliseconds until it holds or timeout_ms passed.
template <typename Ready>
bool wait_until(Ready ready, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(POLL_STEP_MS));
  }
}

// Reads the first line from `fd`, waiting at most timeout_ms in all.
bool read_first_line(int fd, std::string& line, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{fd, POLLIN, 0};
    int r = poll(&pfd, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    line.push_back(c);
  }
}

int occurrences(const std::string& text, std::string_view what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos && !what.empty(); at = text.find(what, at + 1)) ++n;
  return n;
}

int decode_status(int wstatus) { return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus); }

}  // namespace

std::string sim_program_path() { return Q57_SIM_PROGRAM; }

SimProcess::SimProcess(const std::vector<std::string>& options) {
  std::vector<std::string> argv = {sim_program_path(), "--log", log_path()};
  argv.insert(argv.end(), options.begin(), options.end());
  std::string error_path = dir_.file(ERROR_NAME);
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    int err = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open("/dev/null", O_RDONLY);
    if (err < 0 || in < 0) _exit(127);
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(err, 2);
    close(out[0]);
    close(out[1]);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  std::string line;
  bool started = read_first_line(out[0], line, SIM_WAIT_MS);
  close(out[0]);  // nothing else comes on the standard output
  if (!started || line.empty()) {
    stop();
    throw std::runtime_error("q57sim did not start (status " + std::to_string(status_) + "): " + error_output());
  }
  far_end_ = line;
}

SimProcess::~SimProcess() { stop(); }

std::string SimProcess::received() const { return read_if_there(log_path()); }

bool SimProcess::wait_received(std::string_view text, int timeout_ms, int times) const {
  return wait_until([&] { return occurrences(received(), text) >= times; }, timeout_ms);
}

std::string SimProcess::error_output() const { return read_if_there(dir_.file(ERROR_NAME)); }

bool SimProcess::wait_error_output(std::string_view text, int timeout_ms, int times) const {
  return wait_until([&] { return occurrences(error_output(), text) >= times; }, timeout_ms);
}

int SimProcess::stop() {
  if (pid_ <= 0) return status_;
  kill(pid_, SIGTERM);
  int wstatus = 0;
  bool ended = wait_until([&] { return waitpid(pid_, &wstatus, WNOHANG) == pid_; }, SIM_WAIT_MS);
  if (!ended) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
    }
  }
  status_ = decode_status(wstatus);
  pid_ = -1;
  return status_;
}
