// The clock the POSIX backend's waits measure with.
#pragma once
#include <cstdint>

namespace plat::posix {

// Microseconds on a clock that only moves forward.
int64_t monotonic_us();

}  // namespace plat::posix
