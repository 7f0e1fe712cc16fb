// The signals Linux adds to the POSIX ones that end a program by default:
// SIGIO (SIGPOLL), SIGPWR, SIGSTKFLT and the real-time signals.
#include <signal.h>

#include "platform/posix/per_system.h"

namespace {

constexpr int LINUX_FATAL_SIGNALS[] = {SIGIO, SIGPWR, SIGSTKFLT};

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

}  // namespace plat::posix
