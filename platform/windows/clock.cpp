#include <windows.h>

#include "platform/clock.h"
#include "platform/windows/windows_timer.h"

namespace plat {

void delay_ms(unsigned ms) {
  windows::use_fine_timer();
  Sleep(ms);
}

uint64_t monotonic_ms() { return GetTickCount64(); }

}  // namespace plat
