// The serial service on a terminal device: line settings from the
// initialisation byte, one byte sent or received, and the status word.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/posix/posix_backend.h"
#include "platform/serial.h"
#include "platform/shared/backend.h"
#include "platform/shared/serial_line_rules.h"

namespace {

using plat::posix::SerialDevice;

// The terminal speeds of the baud codes and the sizes of the word length
// codes, in the order of the initialisation byte's fields.
constexpr speed_t BAUD_SPEEDS[plat::INIT_BAUD_RATES.size()] = {B110, B150, B300, B600, B1200, B2400, B4800, B9600};
constexpr tcflag_t WORD_SIZES[4] = {CS5, CS6, CS7, CS8};
constexpr int SEND_TIMEOUT_MS = 1000;             // for a full output queue
constexpr int64_t SEND_DRAIN_SLACK_US = 1000000;  // past the line time of what is queued
// A character that the driver still counts once its time is out is looked
// for again after this part of a character's time at first.
constexpr int64_t LATE_LOOK_PARTS = 8;
// The rate a port is moved to before a close that would sleep long at its
// own (see leave_slow_rate).
constexpr speed_t QUICK_CLOSE_SPEED = B38400;
constexpr uint16_t TX_EMPTY_BITS = plat::SERIAL_TX_EMPTY | plat::SERIAL_TX_HOLDING_EMPTY;

// Errors with which calls on a terminal fail once its device has gone;
// a request to the driver (an ioctl) that fails with EIO is no sign of it,
// as drivers report a failed transfer to the adapter so.
constexpr int GONE_ERRORS[] = {EIO, ENODEV, ENXIO};
constexpr int REQUEST_GONE_ERRORS[] = {ENODEV, ENXIO};

// The rates a driver may set, by terminal speed, for reading a line back.
struct SpeedRate {
  speed_t speed;
  unsigned rate;
};
constexpr SpeedRate KNOWN_SPEEDS[] = {
    {B50, 50},     {B75, 75},       {B110, 110},     {B134, 134},     {B150, 150},       {B200, 200},
    {B300, 300},   {B600, 600},     {B1200, 1200},   {B1800, 1800},   {B2400, 2400},     {B4800, 4800},
    {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};

// The line as a terminal's settings give it; 0 for a rate not listed.
plat::LineSettings line_of(const termios& t) {
  unsigned rate = 0;
  for (const SpeedRate& known : KNOWN_SPEEDS)
    if (known.speed == cfgetospeed(&t)) rate = known.rate;
  const tcflag_t size = t.c_cflag & CSIZE;
  const unsigned data_bits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
  char parity = 'N';
  if (t.c_cflag & PARENB) {
    const bool odd = (t.c_cflag & PARODD) != 0;
    parity = (t.c_cflag & CMSPAR) ? (odd ? 'M' : 'S') : (odd ? 'O' : 'E');
  }
  return {rate, data_bits, parity, (t.c_cflag & CSTOPB) ? 2u : 1u};
}

// The settings read back as the driver set them, against those asked for:
// a driver that cannot set a line changes the settings it was given (a
// CP2101 takes 8 data bits and one stop bit alone, a CP210x raises a rate
// below its least), and such a line cannot carry what was meant for the
// one asked for. The port's verdict says what was asked and what came
// back. A pseudo-terminal has no wire: its size and parity are the
// system's own (Linux's pty, pty_set_termios, forces CS8 and clears PARENB
// whatever was asked), so its rate alone is compared. Some drivers take and
// report back a line their chip cannot make (an FTDI chip below 184 baud):
// where the system names the driver, that line is refused too.
bool read_back_line(int port, SerialDevice& d, uint8_t init_byte) {
  termios t;
  if (tcgetattr(d.fd, &t) != 0) {
    plat::posix::note_failure(d, errno);  // a device that has gone: its loss says so
    return true;
  }
  plat::PortInfo& info = plat::serial_ports::port_info(port);
  info.asked = plat::init_line_settings(init_byte);
  info.given = line_of(t);
  info.line_refused = !plat::line_as_asked(info.asked, info.given, d.no_wire);
  info.line_unmade = false;
  info.adapter_note[0] = '\0';
  if (!info.line_refused && !d.no_wire) {
    const plat::posix::AdapterLine made =
        plat::posix::adapter_line(d.driver, info.asked, info.adapter_note.data(), info.adapter_note.size());
    info.line_unmade = info.line_refused = made == plat::posix::AdapterLine::cannot;
  }
  return !info.line_refused;
}

// One poll tells both whether a character is waiting and whether the line
// has hung up; characters already read need no call at all, and neither
// does the transmitter once a send wait has seen it empty.
// A poll of a status call, whose word is read at once, answers the line's
// loss for the caller's next question too.
enum class Seen { forget, remember };

int64_t chars_not_sent(SerialDevice& d);

uint16_t line_status(SerialDevice& d, Seen seen) {
  uint16_t status = 0;
  if (plat::posix::input_waiting(d) > 0) {
    status |= plat::SERIAL_DATA_READY;
  } else if (seen == Seen::remember && d.quiet_seen_us >= 0 &&
             plat::posix::monotonic_us() - d.quiet_seen_us < plat::posix::QUIET_SEEN_FRESH_US) {
    d.line_seen_us = d.quiet_seen_us;  // that call answers the loss question too
  } else if (!d.lost) {
    pollfd p{d.fd, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
      d.lost = true;
    else if (ready > 0 && (p.revents & POLLIN))
      status |= plat::SERIAL_DATA_READY;
    if (ready >= 0 && !d.lost && seen == Seen::remember) plat::posix::note_line_seen(d);
    d.quiet_seen_us = ready == 0 && seen == Seen::remember ? plat::posix::monotonic_us() : -1;
  }
  if (d.sent_all || chars_not_sent(d) == 0) status |= TX_EMPTY_BITS;
  return status;
}

// Characters of ours not yet on the line. A character is on the line for
// its character time after we wrote it, whatever the driver says; the
// driver's output queue counts it longer only where the line is slower than
// its rate (a transmitter held back), and then never for more than what we
// wrote. The drivers differ:
//  - A UART (drivers/tty/serial/serial_core.c, uart_chars_in_buffer)
//    counts its buffer exactly, without the character in the transmitter.
//  - A CDC-ACM modem (drivers/usb/class/cdc-acm.c, acm_tty_chars_in_buffer)
//    counts every busy transfer buffer whole, 1280 bytes for one character
//    in flight (its comment: "inaccurate (overcounts)").
//  - Generic USB serial drivers (drivers/usb/serial/generic.c,
//    usb_serial_generic_chars_in_buffer: the FIFO plus the bytes of the
//    transfers in flight) drop to 0 once the adapter has taken the bytes,
//    while it is still sending them.
// The transmitter's own status (TIOCSERGETLSR) is not asked: most adapters
// answer ENOTTY, and FTDI's (ftdi_sio.c, get_lsr_info) is up to a latency
// period (16 ms) stale; the character time stands for it.
int64_t reported_not_sent(SerialDevice& d) {
  int queued = 0;
  if (ioctl(d.fd, TIOCOUTQ, &queued) != 0) return 0;  // the character times alone then
  return queued;
}

int64_t chars_not_sent(SerialDevice& d) {
  d.unsent = std::min(d.unsent, reported_not_sent(d));
  const int64_t on_line_us = d.line_free_us - plat::posix::monotonic_us();
  const int64_t by_time = on_line_us > 0 && d.char_us > 0 ? (on_line_us + d.char_us - 1) / d.char_us : 0;
  return std::max(d.unsent, by_time);
}

// Takes note of characters just written: they leave one after the other,
// each a character time after the one before or after its write.
void note_written(SerialDevice& d, int64_t count) {
  const int64_t now = plat::posix::monotonic_us();
  d.unsent += count;
  d.line_free_us = std::max(now, d.line_free_us) + count * d.char_us;
}

// How long to wait before the next look, left characters of ours being
// still to go: until the last of them has had its time on the line by our
// own count, and no less than the line time of those the driver still
// counts. The driver may let go of a character a little after its time
// (cdc-acm's count drops only as the USB transfer that carried it
// completes), so the first of those is taken to be all but out: it is
// looked for again after as long as it is already late, from a fraction
// of a character's time up to a whole one, not a whole one at once.
int64_t next_look_us(const SerialDevice& d, int64_t left) {
  const int64_t by_time_us = d.line_free_us - plat::posix::monotonic_us();
  const int64_t first_look_us = std::max<int64_t>(d.char_us / LATE_LOOK_PARTS, 1);
  const int64_t late_us = std::clamp(-by_time_us, first_look_us, std::max(d.char_us, first_look_us));
  return std::max(by_time_us, (left - 1) * d.char_us + late_us);
}

// Waits until what was written has left the line, or a key is waiting:
// each wait lasts the line time of what is still queued, on the keyboard
// alone, so the wait does not spin and ESC is seen.
void wait_until_sent(SerialDevice& d) {
  if (d.char_us <= 0) return;
  int64_t left = chars_not_sent(d);
  if (left == 0) {
    d.sent_all = true;
    return;
  }
  const int64_t deadline = plat::posix::monotonic_us() + left * d.char_us + SEND_DRAIN_SLACK_US;
  while (left > 0 && !plat::posix::keyboard_pending()) {
    int64_t now = plat::posix::monotonic_us();
    if (now >= deadline) return;
    pollfd key{plat::posix::keyboard_fd(), POLLIN, 0};
    nfds_t count = key.fd >= 0 ? 1 : 0;
    if (plat::posix::poll_us(&key, count, std::min(next_look_us(d, left), deadline - now)) > 0 &&
        (key.revents & POLLIN))
      return;
    left = chars_not_sent(d);
  }
  d.sent_all = left == 0;
}

}  // namespace

namespace plat::posix {

void note_line_seen(SerialDevice& d) { d.line_seen_us = monotonic_us(); }

// Settings that are already so are not set again.
void keep_line_up(SerialDevice& d) {
  termios t;
  if (tcgetattr(d.fd, &t) != 0) return;  // the initialisation finds out why
  if ((t.c_cflag & CLOCAL) && !(t.c_cflag & HUPCL)) return;
  t.c_cflag |= CLOCAL;
  t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  tcsetattr(d.fd, TCSANOW, &t);
}

void leave_slow_rate(SerialDevice& d) {
  const unsigned slow = close_sleeps_up_to_rate(d.driver);
  termios t;
  if (slow == 0 || d.lost || chars_not_sent(d) != 0 || tcgetattr(d.fd, &t) != 0) return;
  if (line_of(t).rate == 0 || line_of(t).rate > slow) return;
  cfsetispeed(&t, QUICK_CLOSE_SPEED);
  cfsetospeed(&t, QUICK_CLOSE_SPEED);
  tcsetattr(d.fd, TCSANOW, &t);
}

// A read that has just found the line up answers for the characters it
// took, so a burst is handled without a poll for each of them.
bool line_lost(SerialDevice& d) {
  if (d.lost) return true;
  if (input_waiting(d) > 0 && monotonic_us() - d.read_us < LINE_SEEN_FRESH_US) return false;
  if (d.line_seen_us >= 0) {
    bool fresh = monotonic_us() - d.line_seen_us < LINE_SEEN_FRESH_US;
    d.line_seen_us = -1;  // one question answered
    if (fresh) return false;
  }
  pollfd p{d.fd, POLLIN, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) d.lost = true;
  return d.lost;
}

void note_failure(SerialDevice& d, int error) {
  for (int gone : GONE_ERRORS)
    if (error == gone) d.lost = true;
}

void note_request_failure(SerialDevice& d, int error) {
  for (int gone : REQUEST_GONE_ERRORS)
    if (error == gone) d.lost = true;
}

// The read says it all: a terminal that has hung up reads as the end of
// the file, or fails as a device that is gone; one that takes less than it
// could has left nothing waiting, which answers the status call after it.
bool read_waiting(SerialDevice& d) {
  if (d.lost) return false;
  std::array<uint8_t, INPUT_BUFFER_SIZE> bytes;
  ssize_t n = read(d.fd, bytes.data(), bytes.size());
  if (n < 0) note_failure(d, errno);
  if (n == 0) d.lost = true;
  if (n <= 0) return false;
  d.input_next = 0;
  d.input_end = receive_bytes(d, bytes.data(), static_cast<std::size_t>(n));
  d.read_us = monotonic_us();
  d.stream_chars += d.input_end;
  d.quiet_seen_us = static_cast<std::size_t>(n) < bytes.size() ? d.read_us : -1;
  return d.input_end > 0;
}

}  // namespace plat::posix

namespace plat {

// Raw bytes both ways; the modem lines are left to our own status checks
// (CLOCAL), the terminal driver's XON/XOFF is off in both directions so the
// link sees DC1 and DC3 itself, closing does not hang up (DTR stays), and
// neither mark nor space parity is left from an earlier user (CMSPAR).
// Line errors are marked in what is read (INPCK, PARMRK; neither ignored
// nor turned into a signal), so that each reaches the word of its
// character.
uint16_t serial_init(int port, uint8_t init_byte) {
  posix::SerialDevice* d = posix::serial_device(port);
  if (!d) return SERIAL_TIMEOUT;
  termios t;
  if (tcgetattr(d->fd, &t) != 0) {
    posix::note_failure(*d, errno);
    return SERIAL_TIMEOUT;
  }
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | IGNPAR | IGNBRK | BRKINT | ISTRIP);
  t.c_iflag |= INPCK | PARMRK;
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= CREAD | CLOCAL | WORD_SIZES[init_byte & INIT_WORD_BITS];
  if ((init_byte & INIT_PARITY_BITS) == INIT_PARITY_ODD) t.c_cflag |= PARENB | PARODD;
  if ((init_byte & INIT_PARITY_BITS) == INIT_PARITY_EVEN) t.c_cflag |= PARENB;
  if (init_byte & INIT_TWO_STOP_BITS) t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  speed_t speed = BAUD_SPEEDS[init_byte >> INIT_BAUD_SHIFT];
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (tcsetattr(d->fd, TCSANOW, &t) != 0) {
    posix::note_failure(*d, errno);
    // A driver may refuse a line outright (usbserial's generic driver, no
    // set_termios: EINVAL at 7E1 and 2400 baud) rather than keep its own
    // quietly; the line it kept is read back, so the refusal says what it set.
    if (!d->lost) read_back_line(port, *d, init_byte);
    return SERIAL_TIMEOUT;
  }
  d->char_us = init_char_time_us(init_byte);
  posix::start_error_counts(*d, (t.c_cflag & PARENB) != 0);
  const bool as_asked = read_back_line(port, *d, init_byte);
  const auto status = static_cast<uint16_t>(line_status(*d, Seen::forget) | posix::modem_status(*d, true));
  return as_asked ? status : static_cast<uint16_t>(status | SERIAL_TIMEOUT);
}

uint16_t serial_send(int port, uint8_t ch) {
  posix::SerialDevice* d = posix::serial_device(port);
  if (!d) return SERIAL_TIMEOUT;
  d->sent_all = false;
  ssize_t n = write(d->fd, &ch, 1);
  if (n < 0 && errno == EAGAIN) {
    pollfd p{d->fd, POLLOUT, 0};
    if (poll(&p, 1, SEND_TIMEOUT_MS) > 0 && (p.revents & POLLOUT)) n = write(d->fd, &ch, 1);
  }
  if (n < 0) posix::note_failure(*d, errno);
  if (n == 1) {
    note_written(*d, 1);
    posix::read_modem_lines_in_send(*d);
    wait_until_sent(*d);
  }
  uint16_t status = line_status(*d, Seen::remember);
  return n == 1 ? status : static_cast<uint16_t>(status | SERIAL_TIMEOUT);
}

// What is waiting is read at once, so a reply costs one read per burst
// rather than one per character.
uint16_t serial_receive(int port) {
  posix::SerialDevice* d = posix::serial_device(port);
  if (!d || d->lost) return SERIAL_TIMEOUT;
  if (posix::input_waiting(*d) == 0 && !posix::read_waiting(*d)) return SERIAL_TIMEOUT;
  return d->input[d->input_next++];
}

uint16_t serial_status(int port) {
  posix::SerialDevice* d = posix::serial_device(port);
  if (!d) return SERIAL_TIMEOUT;
  return static_cast<uint16_t>(line_status(*d, Seen::remember) | posix::modem_status(*d, false));
}

bool serial_line_lost(int port) {
  posix::SerialDevice* d = posix::serial_device(port);
  return d && posix::line_lost(*d);
}

}  // namespace plat
