// Delays and the monotonic clock on Windows: the performance counter, and
// the finer timer that a delay of a few milliseconds needs.
#include <windows.h>
#include <timeapi.h>

#include <cstdlib>

#include "platform/process.h"
#include "platform/windows/windows_backend.h"

namespace {

constexpr UINT FINE_TIMER_MS = 1;
constexpr int64_t US_PER_SECOND = 1000000;

bool fine_timer_on = false;

void end_fine_timer() { timeEndPeriod(FINE_TIMER_MS); }

}  // namespace

namespace plat::windows {

void use_fine_timer() {
  if (fine_timer_on) return;
  fine_timer_on = true;
  if (timeBeginPeriod(FINE_TIMER_MS) == TIMERR_NOERROR) std::atexit(end_fine_timer);
}

int64_t monotonic_us() {
  static const int64_t ticks_per_second = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<int64_t>(frequency.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t ticks = now.QuadPart;
  return ticks / ticks_per_second * US_PER_SECOND + ticks % ticks_per_second * US_PER_SECOND / ticks_per_second;
}

}  // namespace plat::windows

namespace plat {

void delay_ms(unsigned ms) {
  windows::use_fine_timer();
  Sleep(ms);
}

// Sleep counts whole milliseconds: rounded up, so that a pause is never
// shorter than asked.
void delay_us(unsigned us) {
  windows::use_fine_timer();
  Sleep(static_cast<DWORD>((us + US_PER_MS - 1) / US_PER_MS));
}

// The same clock as the backend's waits.
uint64_t monotonic_ms() { return static_cast<uint64_t>(windows::monotonic_us() / US_PER_MS); }

uint64_t monotonic_us() { return static_cast<uint64_t>(windows::monotonic_us()); }

}  // namespace plat
