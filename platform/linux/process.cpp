// What Linux adds to POSIX for every program: the signals beyond the POSIX
// ones that end a program by default (SIGIO or SIGPOLL, SIGPWR, SIGSTKFLT
// and the real-time signals), and a wait finer than a millisecond (ppoll,
// whose time-out is a timespec).
#include <poll.h>
#include <signal.h>

#include <ctime>

#include "platform/posix/posix_backend.h"

namespace {

constexpr int LINUX_FATAL_SIGNALS[] = {SIGIO, SIGPWR, SIGSTKFLT};

timespec span(int64_t us) { return {static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000}; }

}  // namespace

namespace plat::posix {

int system_fatal_signals(int* signals, int room) {
  int count = 0;
  for (int sig : LINUX_FATAL_SIGNALS)
    if (count < room) signals[count++] = sig;
  // SIGRTMIN is a call: the C library keeps the first few for itself.
  for (int sig = SIGRTMIN; sig <= SIGRTMAX && count < room; ++sig) signals[count++] = sig;
  return count;
}

int poll_us(pollfd* fds, nfds_t count, int64_t timeout_us) {
  timespec timeout = span(timeout_us);
  return ppoll(fds, count, &timeout, nullptr);
}

}  // namespace plat::posix
