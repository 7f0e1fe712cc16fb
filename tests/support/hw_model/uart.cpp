// The UART in front of a pseudo-terminal: modem lines, a transmitter that
// sends each character at the line rate the program set, and an adapter
// that can be pulled out.
//
// A written character waits in the transmit queue; the transmitter thread
// puts it on the pseudo-terminal when its last bit would have left the
// line (start bit, data bits, parity bit, stop bits at the set rate), one
// after the other. TIOCOUTQ counts the characters still queued behind the
// one on the line; TIOCSERGETLSR reports TIOCSER_TEMT once the last one
// has gone; the log has each of their answers. Closing the device drops
// what has not left and logs how much: a program that does not wait for
// its characters loses them visibly.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "tests/support/hw_model/model.h"

namespace hw {
namespace {

constexpr int64_t US_PER_SECOND = 1000000;
constexpr unsigned CONTROL_BITS = TIOCM_DTR | TIOCM_RTS;

struct Rate {
  speed_t code;
  unsigned baud;
};
constexpr Rate RATES[] = {{B50, 50},     {B75, 75},     {B110, 110},   {B134, 134},     {B150, 150},
                          {B200, 200},   {B300, 300},   {B600, 600},   {B1200, 1200},   {B1800, 1800},
                          {B2400, 2400}, {B4800, 4800}, {B9600, 9600}, {B19200, 19200}, {B38400, 38400}};

}  // namespace

unsigned baud_of(speed_t code) {
  for (const Rate& r : RATES)
    if (r.code == code) return r.baud;
  return 38400;
}

// drivers/tty/tty_baudrate.c, tty_termios_encode_baud_rate: the code of a
// rate within obaud / 50 of it, else BOTHER (asm-generic/termbits.h: the
// bit of CBAUDEX).
speed_t speed_near(unsigned baud) {
  constexpr speed_t OTHER_SPEED = CBAUDEX;
  const unsigned close = baud / 50;
  for (const Rate& r : RATES)
    if (baud - close <= r.baud && baud + close >= r.baud) return r.code;
  return OTHER_SPEED;
}

namespace {

void sleep_until(int64_t at_us) {
  timespec t{static_cast<time_t>(at_us / US_PER_SECOND), static_cast<long>(at_us % US_PER_SECOND) * 1000};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

// One character at a time: it goes on the line when it was written or when
// the one before has left, whichever is later, and leaves one character
// time after that; back-to-back characters keep the line's own pace
// however late the thread wakes.
void* transmit(void* arg) {
  Device& d = *static_cast<Device*>(arg);
  int64_t line_free_us = 0;
  pthread_mutex_lock(&d.lock);
  for (;;) {
    while (d.queue_count == 0 && !d.closing) pthread_cond_wait(&d.wake, &d.lock);
    if (d.queue_count == 0) break;
    if (d.unplugged) {  // what was still to go goes with the adapter
      d.queue_count = 0;
      continue;
    }
    const int64_t written = d.queued_us[d.queue_head];
    const int64_t start = written > line_free_us ? written : line_free_us;
    const int64_t leaves = start + d.char_us;
    // A character whose last bit was out before the close has left,
    // however late this thread wakes for it.
    if (d.closing && leaves > d.closing_us) break;
    pthread_mutex_unlock(&d.lock);
    sleep_until(leaves);
    pthread_mutex_lock(&d.lock);
    if (d.closing && leaves > d.closing_us) break;
    const uint8_t ch = d.queue[d.queue_head];
    if (!d.unplugged) real().write(d.fd, &ch, 1);
    const int64_t late = now_us() - leaves;
    d.queue_head = (d.queue_head + 1) % TX_QUEUE_MAX;
    --d.queue_count;
    ++d.sent;
    line_free_us = leaves;
    // Logged at the moment its last bit was done, with how much later the
    // thread's write to the pseudo-terminal came.
    log_event_at(d, leaves, "tx %02x late %lld", ch, static_cast<long long>(late));
    pthread_mutex_unlock(&d.lock);
    count_reached(d);
    pthread_mutex_lock(&d.lock);
  }
  pthread_mutex_unlock(&d.lock);
  return nullptr;
}

int fail(int error) {
  errno = error;
  return -1;
}

}  // namespace

int uart_opened(Device& d, int fd) {
  d.fd = fd;
  d.control_lines = CONTROL_BITS;
  d.unplugged = false;
  d.sent = d.received = 0;
  d.queue_head = d.queue_count = 0;
  d.closing = false;
  termios t{};
  d.char_us =
      tcgetattr(fd, &t) == 0 ? (10 * US_PER_SECOND + baud_of(cfgetospeed(&t)) - 1) / baud_of(cfgetospeed(&t)) : 0;
  d.input_modes = t.c_iflag;
  d.line_baud = d.char_us > 0 ? baud_of(cfgetospeed(&t)) : 0;
  acm_port_opened(d, current_lines(d));
  d.thread_running = pthread_create(&d.thread, nullptr, transmit, &d) == 0;
  log_event(d, "open");
  return fd;
}

void uart_line_settings(Device& d, const termios& t) {
  unsigned decibaud = 0, bits = 0;
  profile_chip_line(d, t, decibaud, bits);
  pthread_mutex_lock(&d.lock);
  d.char_us = (static_cast<int64_t>(bits) * US_PER_SECOND * 10 + decibaud - 1) / decibaud;
  d.input_modes = t.c_iflag;
  d.line_baud = decibaud / 10;
  pthread_mutex_unlock(&d.lock);
  if (decibaud % 10 == 0)
    log_event(d, "line %u baud %u bits", decibaud / 10, bits);
  else
    log_event(d, "line %u.%u baud %u bits", decibaud / 10, decibaud % 10, bits);
}

// A device that takes nothing for a while: a CDC-ACM device that holds
// every write buffer busy (it does not complete their transfers), so that
// acm_wb_alloc finds none free, acm_tty_write takes nothing (the terminal
// fails a non-blocking write with EAGAIN) and acm_tty_write_room reports
// no room (poll does not say writable).
bool uart_stalled(const Device& d) { return now_us() < d.stalled_until_us; }

ssize_t uart_write(Device& d, const void* bytes, size_t n) {
  if (d.unplugged) return fail(EIO);
  if (uart_stalled(d)) {
    log_event(d, "stalled");
    return fail(EAGAIN);
  }
  pthread_mutex_lock(&d.lock);
  size_t taken = 0;
  const auto* in = static_cast<const uint8_t*>(bytes);
  while (taken < n && d.queue_count < TX_QUEUE_MAX) {
    const std::size_t slot = (d.queue_head + d.queue_count) % TX_QUEUE_MAX;
    d.queue[slot] = in[taken];
    d.queued_us[slot] = now_us();
    ++d.queue_count;
    log_event_at(d, d.queued_us[slot], "write %02x", in[taken]);
    ++taken;
  }
  pthread_cond_signal(&d.wake);
  pthread_mutex_unlock(&d.lock);
  if (taken == 0 && n > 0) return fail(EAGAIN);
  return static_cast<ssize_t>(taken);
}

ssize_t uart_read(Device& d, void* bytes, size_t n) {
  if (d.unplugged) return unplugged_read(d);
  if (line_errors_due(d)) return read_with_line_errors(d, bytes, n);
  ssize_t got = real().read(d.fd, bytes, n);
  if (got <= 0) return got;
  const auto* in = static_cast<const uint8_t*>(bytes);
  for (ssize_t i = 0; i < got; ++i)
    if (in[i] == 0x11 || in[i] == 0x13) log_event(d, "rx %s", in[i] == 0x11 ? "XON" : "XOFF");
  d.received += static_cast<uint64_t>(got);
  log_event(d, "read %zd", got);
  count_reached(d);
  return got;
}

int uart_ioctl(Device& d, unsigned long request, void* arg, bool& handled) {
  handled = true;
  if (d.unplugged && unplugged_refuses(d, request)) return fail(EIO);
  int* value = static_cast<int*>(arg);
  switch (request) {
    case TIOCMGET:
      if (d.modem_reads_to_fail > 0 && profile_modem_read_error(d) != 0) {
        --d.modem_reads_to_fail;
        log_event(d, "modem-read-failed");
        return fail(profile_modem_read_error(d));
      }
      log_event(d, "modem-read");
      *value = profile_modem_lines(d, current_lines(d)) | d.control_lines;
      return 0;
    case TIOCMSET:
    case TIOCMBIS:
    case TIOCMBIC: {
      const int bits = *value & static_cast<int>(CONTROL_BITS);
      const int before = d.control_lines;
      if (request == TIOCMSET) d.control_lines = bits;
      if (request == TIOCMBIS) d.control_lines |= bits;
      if (request == TIOCMBIC) d.control_lines &= ~bits;
      if ((before ^ d.control_lines) & TIOCM_DTR) log_event(d, "dtr %d", (d.control_lines & TIOCM_DTR) ? 1 : 0);
      if ((before ^ d.control_lines) & TIOCM_RTS) log_event(d, "rts %d", (d.control_lines & TIOCM_RTS) ? 1 : 0);
      return 0;
    }
    // Each answer is logged under the lock, so the log puts it between the
    // writes and the sends it saw; an unplug that came since the call
    // began fails it, as what was queued has gone with the adapter.
    case TIOCOUTQ:
      pthread_mutex_lock(&d.lock);
      if (d.unplugged) {
        pthread_mutex_unlock(&d.lock);
        return fail(EIO);
      }
      // The first in the queue is always the one on the line.
      *value = profile_output_count(d, d.queue_count);
      log_event(d, "outq %d", *value);
      pthread_mutex_unlock(&d.lock);
      return 0;
    case TIOCSERGETLSR: {
      pthread_mutex_lock(&d.lock);
      if (d.unplugged) {
        pthread_mutex_unlock(&d.lock);
        return fail(EIO);
      }
      const bool reported = profile_line_status(d, d.queue_count, *static_cast<unsigned*>(arg));
      if (reported) log_event(d, "temt %d", (*static_cast<unsigned*>(arg) & TIOCSER_TEMT) ? 1 : 0);
      pthread_mutex_unlock(&d.lock);
      return reported ? 0 : fail(ENOTTY);
    }
    default: {
      int result = 0;
      if (profile_serial_info(d, request, arg, result)) return result;
      return line_error_ioctl(d, request, arg, handled);
    }
  }
}

// Also at the program's exit for a port it left open, as the system closes
// it then.
void uart_close(Device& d, const char* event) {
  pthread_mutex_lock(&d.lock);
  d.closing = true;
  d.closing_us = now_us();
  pthread_cond_signal(&d.wake);
  pthread_mutex_unlock(&d.lock);
  if (d.thread_running) pthread_join(d.thread, nullptr);
  const std::size_t dropped = d.queue_count;
  d.thread_running = false;
  const int64_t drain_ms = profile_close_drain_ms(d);
  if (drain_ms > 0) log_event(d, "drain-delay %lld ms", static_cast<long long>(drain_ms));
  log_event(d, "%s dropped %zu", event, dropped);
  d.fd = -1;
}

}  // namespace hw
