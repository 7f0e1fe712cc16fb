#include "sim/line.h"

#include <termios.h>

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<speed_t, int>, 4> INSTRUMENT_SPEEDS = {
    {{B300, 300}, {B1200, 1200}, {B2400, 2400}, {B9600, 9600}}};
constexpr std::array<std::pair<speed_t, int>, 5> OTHER_SPEEDS = {
    {{B110, 110}, {B150, 150}, {B600, 600}, {B4800, 4800}, {B19200, 19200}}};

int baud_of_speed(speed_t speed) {
  for (const auto& [s, baud] : INSTRUMENT_SPEEDS)
    if (s == speed) return baud;
  for (const auto& [s, baud] : OTHER_SPEEDS)
    if (s == speed) return baud;
  return 0;
}

bool speed_of_baud(int baud, speed_t& speed) {
  for (const auto& [s, b] : INSTRUMENT_SPEEDS)
    if (b == baud) return speed = s, true;
  return false;
}

constexpr int64_t NS_PER_SECOND = 1000000000;

// A byte a receiver cannot take for text: control characters other than
// the ones that a reader drops quietly or obeys, and everything above "Z".
bool is_garbage_byte(uint8_t b) {
  if (b == 0x00 || b == 0x80 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x11 || b == 0x13) return false;
  return b < 0x20 || b > 0x5A;
}

}  // namespace

bool is_instrument_baud(int baud) {
  speed_t ignored;
  return speed_of_baud(baud, ignored);
}

bool read_line_settings(int fd, LineSettings& settings) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  settings.baud = baud_of_speed(cfgetospeed(&t));
  settings.eight_bits = (t.c_cflag & CSIZE) == CS8;
  settings.parity = (t.c_cflag & PARENB) != 0;
  return true;
}

bool set_fresh_line(int fd, int baud) {
  speed_t speed;
  termios t{};
  if (!speed_of_baud(baud, speed) || tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(PARENB | CSTOPB);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

bool line_matches(const LineSettings& settings, int own_baud) {
  return settings.baud == own_baud && settings.eight_bits && !settings.parity;
}

std::string make_garbage(std::size_t length, Rng& rng) {
  std::string bytes;
  bytes.reserve(length);
  while (bytes.size() < length) {
    auto b = static_cast<uint8_t>(rng_below(rng, 256));
    if (is_garbage_byte(b)) bytes.push_back(static_cast<char>(b));
  }
  return bytes;
}

int64_t character_time_ns(int baud) { return baud > 0 ? BITS_PER_CHARACTER * NS_PER_SECOND / baud : 0; }
