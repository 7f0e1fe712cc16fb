// How the diagnosis and the trace write a line's settings: "8N1" for the
// data bits, the parity and the stop bits, and "9600 baud" for the rate.
#pragma once
#include <array>
#include <cstddef>

#include "platform/serial.h"

constexpr std::size_t LINE_TEXT_SIZE = 32;
using LineText = std::array<char, LINE_TEXT_SIZE>;

// "8N1".
LineText frame_text(const plat::LineSettings& line);
// "9600 baud", or "an unknown rate" for a rate of 0.
LineText rate_text(const plat::LineSettings& line);
