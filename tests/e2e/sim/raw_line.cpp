#include "tests/e2e/sim/raw_line.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

RawLine::RawLine(const std::string& path, speed_t speed) {
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  set_speed(speed);
}

RawLine::~RawLine() { close_line(); }

void RawLine::close_line() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void RawLine::set_speed(speed_t speed) {
  termios t{};
  if (tcgetattr(fd_, &t) != 0) throw std::runtime_error("tcgetattr failed");
  cfmakeraw(&t);
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (tcsetattr(fd_, TCSANOW, &t) != 0) throw std::runtime_error("tcsetattr failed");
}

void RawLine::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd pfd{fd_, POLLOUT, 0};
      poll(&pfd, 1, REPLY_WAIT_MS);
      continue;
    }
    if (n < 0) throw std::runtime_error("write failed");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

template <typename Done>
std::string RawLine::read_until(Done done, int timeout_ms) {
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done(got)) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd pfd{fd_, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
    char c;
    ssize_t n = read(fd_, &c, 1);
    if (n == 1) got.push_back(c);
  }
  return got;
}

std::string RawLine::read_reply(int timeout_ms) {
  return read_until([](const std::string& got) { return !got.empty() && got.back() == ';'; }, timeout_ms);
}

std::string RawLine::read_count(std::size_t count, int timeout_ms) {
  return read_until([count](const std::string& got) { return got.size() >= count; }, timeout_ms);
}

bool RawLine::byte_waiting() {
  pollfd pfd{fd_, POLLIN, 0};
  return poll(&pfd, 1, 0) == 1 && (pfd.revents & POLLIN);
}

bool RawLine::wait_hung_up(int timeout_ms) {
  pollfd pfd{fd_, POLLIN, 0};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
    return (pfd.revents & POLLHUP) != 0;  // a byte that came first is no hang-up
  }
}
