// Millisecond delay.
#pragma once
#include <cstdint>

namespace plat {

void delay_ms(unsigned ms);

// Milliseconds on a clock that only goes forward, from an arbitrary start.
uint64_t monotonic_ms();

}  // namespace plat
