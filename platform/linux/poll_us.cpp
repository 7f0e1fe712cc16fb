// The wait finer than a millisecond: Linux's ppoll, whose time-out is a timespec.
#include <poll.h>

#include <ctime>

#include "platform/posix/per_system.h"

namespace {

timespec span(int64_t us) { return {static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000}; }

}  // namespace

namespace plat::posix {

int poll_us(pollfd* fds, nfds_t count, int64_t timeout_us) {
  timespec timeout = span(timeout_us);
  return ppoll(fds, count, &timeout, nullptr);
}

}  // namespace plat::posix
