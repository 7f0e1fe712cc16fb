// What Linux adds to POSIX for every program: the signals beyond the POSIX
// ones that end a program by default (SIGIO or SIGPOLL, SIGPWR, SIGSTKFLT
// and the real-time signals), and a wait finer than a millisecond (ppoll,
// whose time-out is a timespec) that ends when it should.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>

#include <ctime>

#include "platform/posix/unix_hooks.h"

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

// Linux lets a timed wait end up to the thread's timer slack late so that
// wake-ups can be merged, 50 us by default (prctl(2), PR_SET_TIMERSLACK): a
// send, which waits before a character and until it has left, paid that
// twice a character, a tenth of a character's time at 9600 baud. The least
// slack, 1 ns, is asked for once.
void use_fine_timer() {
  static bool asked = false;
  if (asked) return;
  asked = true;
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

int poll_us(pollfd* fds, nfds_t count, int64_t timeout_us) {
  use_fine_timer();
  timespec timeout = span(timeout_us);
  return ppoll(fds, count, &timeout, nullptr);
}

}  // namespace plat::posix
