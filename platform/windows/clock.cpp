#include <windows.h>

#include "platform/clock.h"
#include "platform/windows/windows_timer.h"

namespace plat {

void delay_ms(unsigned ms) {
  windows::use_fine_timer();
  Sleep(ms);
}

// The same clock as the backend's waits.
uint64_t monotonic_ms() { return static_cast<uint64_t>(windows::monotonic_us() / 1000); }

}  // namespace plat
