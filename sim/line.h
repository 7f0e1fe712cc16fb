// The serial line as the instrument sees it. Both ends of a pseudo-terminal
// share one set of line settings, so the speed and framing that the computer
// chose can be read back on our end; when they differ from the instrument's
// own, nothing it sends arrives as text.
#pragma once
#include <cstdint>
#include <string>

#include "sim/rng.h"

constexpr int DEFAULT_BAUD = 9600;
constexpr int BITS_PER_CHARACTER = 10;  // start bit, 8 data bits, stop bit

struct LineSettings {
  int baud = 0;  // 0: a speed without a number of ours
  bool eight_bits = true;
  bool parity = false;
};

// One of the instrument's rates: 300, 1200, 2400, 9600.
bool is_instrument_baud(int baud);

// Reads the line settings of the pseudo-terminal; false when they cannot be read.
bool read_line_settings(int fd, LineSettings& settings);
// Sets a fresh line: raw, 8 data bits, no parity, at `baud`.
bool set_fresh_line(int fd, int baud);

// True when a character sent at `own_baud`, 8N1, arrives intact.
bool line_matches(const LineSettings& settings, int own_baud);

// What `length` characters sent at the wrong speed look like at the far end:
// bytes that are never text, a semicolon, NUL, XON or XOFF.
std::string make_garbage(std::size_t length, Rng& rng);

// Nanoseconds one character takes on the line at `baud`.
int64_t character_time_ns(int baud);
