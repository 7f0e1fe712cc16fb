// What every backend and the fake reckon alike of a serial line, beyond
// what the tools see of it: whether the line a driver set will do.
#pragma once
#include <cstdint>

#include "platform/serial.h"

namespace plat {

// Whether the line a driver set is the one asked for. A device with no
// wire (a pseudo-terminal) keeps data bits and parity as it likes, which
// mean nothing there: its rate alone is compared.
constexpr bool line_as_asked(const LineSettings& asked, const LineSettings& given, bool no_wire) {
  return no_wire ? given.rate == asked.rate : given == asked;
}

}  // namespace plat
