// The computer's end of the simulator's line, opened raw as a serial port
// would be, for tests that speak to the simulator byte by byte.
#pragma once
#include <termios.h>

#include <cstddef>
#include <string>
#include <string_view>

constexpr int REPLY_WAIT_MS = 10000;

class RawLine {
 public:
  // Opens `path` raw, 8N1, at `speed`, with no flow control of the terminal
  // driver's own. Throws std::runtime_error when it cannot.
  explicit RawLine(const std::string& path, speed_t speed = B9600);
  ~RawLine();
  RawLine(const RawLine&) = delete;
  RawLine& operator=(const RawLine&) = delete;

  void set_speed(speed_t speed);
  void send(std::string_view bytes);
  // Bytes up to and including the first ";", or what came before timeout_ms.
  std::string read_reply(int timeout_ms = REPLY_WAIT_MS);
  // Exactly `count` bytes, or what came before timeout_ms.
  std::string read_count(std::size_t count, int timeout_ms = REPLY_WAIT_MS);
  // True when a byte is waiting to be read right now.
  bool byte_waiting();
  // True once the simulator's end has closed (the line hung up); false when
  // a byte comes first, or the line is still up after timeout_ms.
  bool wait_hung_up(int timeout_ms = REPLY_WAIT_MS);
  void close_line();

 private:
  // Reads until `done` holds for what came so far, or until timeout_ms.
  template <typename Done>
  std::string read_until(Done done, int timeout_ms);
  int fd_ = -1;
};
