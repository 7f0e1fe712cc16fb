// Delays and the monotonic clock on POSIX.
#include <cerrno>
#include <ctime>

#include "platform/posix/posix_backend.h"
#include "platform/process.h"

namespace {

constexpr int64_t US_PER_SECOND = 1000000;
constexpr int64_t NS_PER_US = 1000;

}  // namespace

namespace plat::posix {

int64_t monotonic_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * US_PER_SECOND + t.tv_nsec / NS_PER_US;
}

}  // namespace plat::posix

namespace plat {

void delay_ms(unsigned ms) {
  posix::use_fine_timer();
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void delay_us(unsigned us) {
  posix::use_fine_timer();
  timespec left{static_cast<time_t>(us / US_PER_SECOND), static_cast<long>(us % US_PER_SECOND) * NS_PER_US};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

uint64_t monotonic_ms() { return static_cast<uint64_t>(posix::monotonic_us() / US_PER_MS); }

uint64_t monotonic_us() { return static_cast<uint64_t>(posix::monotonic_us()); }

}  // namespace plat
