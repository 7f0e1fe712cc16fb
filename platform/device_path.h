// The paths of devices (a serial port, a printer port): how long one may be,
// and the variables and settings lines that name them. A name longer than
// the system can open is refused, never cut, since a cut name would open
// another device or none.
#pragma once
#include <array>
#include <climits>
#include <cstddef>
#include <cstring>

namespace plat {

// The longest path the system opens: its PATH_MAX less the NUL.
constexpr std::size_t DEVICE_PATH_MAX = PATH_MAX - 1;
using DevicePath = std::array<char, DEVICE_PATH_MAX + 1>;

// A device name as it was given, held to one character past the longest
// path, so that a name too long to be one is still seen to be so.
constexpr std::size_t DEVICE_NAME_MAX = DEVICE_PATH_MAX + 1;
using DeviceName = std::array<char, DEVICE_NAME_MAX + 1>;

// Why a port's device is refused when its name is too long.
constexpr const char* DEVICE_NAME_TOO_LONG = "name longer than the longest path this system opens";
// What stands for the part of a name too long to show whole.
constexpr const char* NAME_CUT_MARK = "...";

inline bool device_path_fits(const char* name) { return std::strlen(name) <= DEVICE_PATH_MAX; }

// What a port's device variable and its settings line begin with; the
// port's number from 1 follows: UTILCOM1, UTILLPT2=.
constexpr char SERIAL_DEVICE_HEAD[] = "UTILCOM";
constexpr char PRINTER_DEVICE_HEAD[] = "UTILLPT";

}  // namespace plat
