// The suite's version line, printed after every program's banner.
#pragma once
#include <string_view>

inline constexpr std::string_view VERSION_LINE = "Q57 Series waveform utilities  Ver. 2.0\n";
