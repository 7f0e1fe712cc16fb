// The clock the Windows backend's waits measure with, and the finer timer
// they need: by default Windows wakes a waiting program only every 15.6 ms,
// which would stretch a 1 ms or 3 ms pause five times over.
#pragma once
#include <cstdint>

namespace plat::windows {

// Asks for 1 ms timer resolution for the rest of the run; once is enough.
void use_fine_timer();

// Microseconds on a clock that only moves forward.
int64_t monotonic_us();

}  // namespace plat::windows
