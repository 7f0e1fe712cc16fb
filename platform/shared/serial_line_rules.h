// What every backend and the fake reckon alike of a serial line, beyond
// what the tools see of it: how long a character is on the line, and
// whether the line a driver set will do.
#pragma once
#include <cstdint>

#include "platform/serial.h"

namespace plat {

// The line time of one character in microseconds, rounded up: the start
// bit, the data bits, the parity bit if any and the stop bits, at the rate
// of the initialisation byte.
constexpr int64_t init_char_time_us(uint8_t init_byte) {
  constexpr unsigned FRAME_BITS = 2;  // start bit and one stop bit
  constexpr unsigned DATA_BITS[4] = {5, 6, 7, 8};
  constexpr int64_t US_PER_SECOND = 1000000;
  unsigned bits = FRAME_BITS + DATA_BITS[init_byte & INIT_WORD_BITS];
  if (init_byte & INIT_PARITY_BITS) ++bits;
  if (init_byte & INIT_TWO_STOP_BITS) ++bits;
  const unsigned rate = INIT_BAUD_RATES[init_byte >> INIT_BAUD_SHIFT];
  return (static_cast<int64_t>(bits) * US_PER_SECOND + rate - 1) / rate;
}

// Whether the line a driver set is the one asked for. A device with no
// wire (a pseudo-terminal) keeps data bits and parity as it likes, which
// mean nothing there: its rate alone is compared.
constexpr bool line_as_asked(const LineSettings& asked, const LineSettings& given, bool no_wire) {
  return no_wire ? given.rate == asked.rate : given == asked;
}

}  // namespace plat
