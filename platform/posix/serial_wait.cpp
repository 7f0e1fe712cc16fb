// A run of idle passes waited out in one wait on the lines and the keyboard
// together, instead of polling pass by pass.
#include <poll.h>

#include <algorithm>

#include "platform/posix/posix_backend.h"
#include "platform/serial.h"

namespace {

// Modem lines cannot be waited on together with the line, so on a device
// that reports them the wait looks at them this often.
constexpr int64_t MODEM_SLICE_US = 10000;
// Once characters stream in (STREAM_MIN_CHARS of them with no gap of
// STREAM_GAP_CHARS character times), a character that ends a wait is left
// a few character times for the ones behind it, so that a long reply is
// read and handled in bursts and not with a wake-up for every character;
// ESC still ends that at once. A short answer (READY;) is handled as each
// character comes, and the settling never lasts longer than SETTLE_MAX_US,
// so that a slow line (33 ms a character at 300 baud) is not kept waiting
// for what the link could act on.
constexpr std::size_t STREAM_MIN_CHARS = 32;
constexpr int64_t STREAM_GAP_CHARS = 4;
constexpr int64_t SETTLE_CHARS = 8;
constexpr int64_t SETTLE_MAX_US = 10000;

// Within a stream, waits up to SETTLE_CHARS character times (within
// SETTLE_MAX_US and what is left of the wait) or until a key comes.
void settle(plat::posix::SerialDevice& d, int key_fd, int64_t now_us, int64_t left_us) {
  if (d.read_us < 0 || now_us - d.read_us > STREAM_GAP_CHARS * d.char_us) d.stream_chars = 0;
  if (d.stream_chars < STREAM_MIN_CHARS) return;
  const int64_t settle_us = std::min({SETTLE_CHARS * d.char_us, SETTLE_MAX_US, left_us});
  if (settle_us <= 0) return;
  pollfd key{key_fd, POLLIN, 0};
  plat::posix::poll_us(&key, key_fd >= 0 ? 1 : 0, settle_us);
}

}  // namespace

namespace plat {

unsigned serial_idle_wait(int port, unsigned max_passes) { return serial_idle_wait_any(&port, 1, max_passes); }

unsigned serial_idle_wait_any(const int* ports, int count, unsigned max_passes) {
  max_passes = std::max(max_passes, 1u);
  if (posix::keyboard_pending()) return 1;
  // The lines watched, each present port once; fds[i] is lines[i]'s.
  posix::SerialDevice* lines[SERIAL_PORTS];
  uint16_t modem_at_start[SERIAL_PORTS];
  nfds_t watched = 0;
  bool watch_modem = false;
  for (int i = 0; i < count && watched < SERIAL_PORTS; ++i) {
    posix::SerialDevice* d = posix::serial_device(ports[i]);
    if (!d) continue;
    // A character already read, or a line known to be gone, ends the wait
    // at once; a line that hung up since shows in the wait's own poll.
    if (d->lost || posix::input_waiting(*d) > 0) return 1;
    modem_at_start[watched] = posix::modem_status(*d, false);
    watch_modem = watch_modem || d->lines == posix::ModemLines::reported;
    lines[watched++] = d;
  }
  const int64_t budget = static_cast<int64_t>(max_passes) * IDLE_PASS_US;
  const int64_t start = posix::monotonic_us();
  int key_fd = posix::keyboard_fd();
  int64_t ended = -1;
  bool done = false;

  for (int64_t elapsed = 0; elapsed < budget && !done; elapsed = posix::monotonic_us() - start) {
    pollfd fds[SERIAL_PORTS + 1];
    for (nfds_t i = 0; i < watched; ++i) fds[i] = {lines[i]->fd, POLLIN, 0};
    nfds_t n = watched;
    const nfds_t key_slot = n;
    if (key_fd >= 0) fds[n++] = {key_fd, POLLIN, 0};
    int64_t slice = budget - elapsed;
    if (watch_modem) slice = std::min(slice, MODEM_SLICE_US);
    if (posix::poll_us(fds, n, slice) > 0) {
      for (nfds_t i = 0; i < watched && !done; ++i) {
        // A line that hangs up ends the wait like a character: nothing
        // more is coming, which the caller learns at once.
        if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) {
          lines[i]->lost = true;
          done = true;
        } else if (fds[i].revents & POLLIN) {
          // What came is read before the wait returns: the status call
          // that follows finds it waiting without a call of its own. The
          // passes counted end where the first character came.
          ended = posix::monotonic_us();
          settle(*lines[i], key_fd, ended, budget - (ended - start));
          posix::read_waiting(*lines[i]);
          done = true;
        }
      }
      if (done) break;
      if (key_fd >= 0) {
        short r = fds[key_slot].revents;
        if (r & (POLLHUP | POLLERR | POLLNVAL))
          key_fd = -1;  // the terminal has gone
        else if (r & POLLIN)
          break;
      }
    }
    // A modem-line read that finds the device gone ends the wait as well.
    for (nfds_t i = 0; i < watched && !done; ++i)
      if (lines[i]->lines == posix::ModemLines::reported &&
          (posix::modem_status(*lines[i], true) != modem_at_start[i] || lines[i]->lost))
        done = true;
  }
  // A wait that watched a line to its end would have seen its loss.
  for (nfds_t i = 0; i < watched; ++i)
    if (!lines[i]->lost) posix::note_line_seen(*lines[i]);
  int64_t passes = ((ended >= 0 ? ended : posix::monotonic_us()) - start) / IDLE_PASS_US;
  return static_cast<unsigned>(std::clamp<int64_t>(passes, 1, max_passes));
}

}  // namespace plat
