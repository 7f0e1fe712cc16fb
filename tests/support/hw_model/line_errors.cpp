// Line errors on the characters from the far end, delivered to the program
// as its driver and then the terminal (drivers/tty/n_tty.c) would deliver
// them, with the counts the driver keeps.
//
// The errors come from the script: a far end that sends at another rate
// than the program set ("far-rate": every character then has a framing
// error; its value is left as the far end sent it, the worst case for the
// program, since only the error can tell it from data), and events that
// put a framing or parity error, a break or an overrun on the characters
// that come next. A break stands in for the character it cut; an overrun
// loses its characters.
//
// What the driver passes on, by profile:
//  - 16550 (drivers/tty/serial/8250/8250_port.c, serial8250_read_char and
//    the masks of serial8250_do_set_termios; serial_core.c,
//    uart_insert_char): every error counted; a framing or parity error
//    flagged only with INPCK, and then dropped with IGNPAR; a break
//    flagged only with IGNBRK, BRKINT or PARMRK (else it is a plain NUL),
//    and dropped with IGNBRK; an overrun as TTY_OVERRUN.
//  - ftdi (drivers/usb/serial/ftdi_sio.c, ftdi_process_packet): a packet's
//    framing or parity error flags every character of the packet and is
//    counted once; a break is its NUL, flagged TTY_BREAK; an overrun
//    counted and passed as TTY_OVERRUN. A packet here is what one read
//    takes.
//  - generic (drivers/usb/serial/pl2303.c, pl2303_process_read_urb): the
//    transfer's error flags every character of it, a break before a
//    parity error before a framing error; an overrun as TTY_OVERRUN;
//    nothing counted (the driver has no get_icount: TIOCGICOUNT is
//    ENOTTY). CH341 (ch341.c) would pass on no line errors at all.
//  - cp210x (drivers/usb/serial/cp210x.c, cp210x_process_lsr): only in the
//    event mode cp210x_set_termios enters with INPCK set; each error flags
//    its character and is counted, an overrun as TTY_OVERRUN. Without
//    INPCK the characters come as plain data and a break as a NUL.
//  - cdc-acm (drivers/usb/class/cdc-acm.c, acm_process_notification): the
//    device's serial-state notification counts a framing or parity error
//    or an overrun and flags no character; a break is counted and put in
//    as a NUL flagged TTY_BREAK.
// What the terminal makes of a flagged character: n_tty_receive_break,
// n_tty_receive_parity_error (for TTY_FRAME too), n_tty_receive_overrun
// (nothing). The break's signal and flush under BRKINT are left out: the
// programs clear BRKINT.
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/support/hw_model/model.h"

namespace hw {
namespace {

// The flag a driver hands the terminal with a character
// (include/linux/tty_flip.h's TTY_NORMAL, TTY_FRAME ...).
enum class Flag { normal, frame, parity, brk, overrun };

struct Received {
  uint8_t c;
  LineError error;
};
struct Flagged {
  uint8_t c;
  Flag flag;
};

constexpr std::size_t MARKED_MAX = 3;   // 0xFF 0x00 and the character
constexpr std::size_t CHARS_MAX = 256;  // taken from the pseudo-terminal at one read
constexpr uint8_t MARK = 0xFF;
// Each character from the pseudo-terminal gives the terminal at most one
// flagged character (an overrun's stands for the characters it lost), and
// each of those at most three bytes.
constexpr std::size_t FLAGGED_MAX = CHARS_MAX;
constexpr const char* FLAG_NAMES[] = {"normal", "framing", "parity", "break", "overrun"};

constexpr Named<LineError> ERROR_NAMES[] = {{"framing", LineError::framing},
                                            {"parity", LineError::parity},
                                            {"break", LineError::brk},
                                            {"overrun", LineError::overrun}};

const char* name_of(LineError error) {
  for (const Named<LineError>& e : ERROR_NAMES)
    if (e.value == error) return e.name;
  return "none";
}

bool mode(const Device& d, tcflag_t flag) { return (d.input_modes & flag) != 0; }

// The characters of one read from the pseudo-terminal. Its terminal has
// the program's modes, so with PARMRK set it has doubled each 0xFF
// (n_tty_receive_char): a pair is one character. A read that ends inside a
// pair takes the rest of it, which the terminal put in with it.
ssize_t take_characters(Device& d, uint8_t* chars, std::size_t max) {
  uint8_t bytes[CHARS_MAX + 1];
  ssize_t got = real().read(d.fd, bytes, max);
  if (got <= 0) return got;
  std::size_t n = 0;
  for (ssize_t i = 0; i < got; ++i) {
    chars[n++] = bytes[i];
    if (bytes[i] != MARK || !mode(d, PARMRK)) continue;
    if (i + 1 == got && real().read(d.fd, &bytes[got], 1) == 1) ++got;
    ++i;  // its double
  }
  return static_cast<ssize_t>(n);
}

// Under the lock: the error each character comes with.
void assign_errors(Device& d, const uint8_t* chars, std::size_t n, Received* in) {
  const bool wrong_rate = d.far_baud != 0 && d.far_baud != d.line_baud;
  for (std::size_t i = 0; i < n; ++i) {
    in[i] = {chars[i], wrong_rate ? LineError::framing : LineError::none};
    if (d.error_chars_left > 0) {
      in[i].error = d.error_due;
      if (--d.error_chars_left == 0) d.error_due = LineError::none;
    }
  }
}

Flag flag_of(LineError error) {
  switch (error) {
    case LineError::framing:
      return Flag::frame;
    case LineError::parity:
      return Flag::parity;
    case LineError::brk:
      return Flag::brk;
    case LineError::overrun:
      return Flag::overrun;
    default:
      return Flag::normal;
  }
}

void count(ErrorCounts& counts, LineError error) {
  if (error == LineError::framing) ++counts.frame;
  if (error == LineError::parity) ++counts.parity;
  if (error == LineError::brk) ++counts.brk;
  if (error == LineError::overrun) ++counts.overrun;
}

// The overrun's lost characters give one TTY_OVERRUN where they were.
bool overrun_starts(const Received* in, std::size_t i) {
  return in[i].error == LineError::overrun && (i == 0 || in[i - 1].error != LineError::overrun);
}

std::size_t uart_driver(Device& d, const Received* in, std::size_t n, Flagged* out) {
  std::size_t m = 0;
  const bool break_read = mode(d, IGNBRK) || mode(d, BRKINT) || mode(d, PARMRK);
  for (std::size_t i = 0; i < n; ++i) {
    const Received r = in[i];
    if (r.error == LineError::overrun) {
      if (overrun_starts(in, i)) {
        ++d.counts.overrun;
        if (!(mode(d, IGNBRK) && mode(d, IGNPAR))) out[m++] = {0, Flag::overrun};
      }
      continue;
    }
    count(d.counts, r.error);
    if (r.error == LineError::brk) {
      if (!break_read)
        out[m++] = {0, Flag::normal};
      else if (!mode(d, IGNBRK))
        out[m++] = {0, Flag::brk};
    } else if (r.error != LineError::none && mode(d, INPCK)) {
      if (!mode(d, IGNPAR)) out[m++] = {r.c, flag_of(r.error)};
    } else {
      out[m++] = {r.c, Flag::normal};
    }
  }
  return m;
}

// A packet's or a transfer's error, for every character of it: a break
// before a parity error before a framing error.
LineError packet_error(const Received* in, std::size_t n, bool breaks_too) {
  LineError error = LineError::none;
  for (std::size_t i = 0; i < n; ++i) {
    const LineError e = in[i].error;
    if (e == LineError::brk && breaks_too) return e;
    if (e == LineError::parity) error = e;
    if (e == LineError::framing && error == LineError::none) error = e;
  }
  return error;
}

std::size_t usb_driver(Device& d, const Received* in, std::size_t n, Flagged* out) {
  std::size_t m = 0;
  const bool per_packet = d.profile == Profile::ftdi || d.profile == Profile::generic;
  const bool events = d.profile != Profile::cp210x || mode(d, INPCK);
  const bool counted = d.profile != Profile::generic && events;
  const LineError packet = packet_error(in, n, d.profile == Profile::generic);
  if (per_packet && counted) count(d.counts, packet);
  bool notified = false;  // cdc-acm: one notification for what came with the read
  for (std::size_t i = 0; i < n; ++i) {
    const Received r = in[i];
    if (r.error == LineError::overrun) {
      if (!overrun_starts(in, i) || !events) continue;
      if (counted) ++d.counts.overrun;
      if (d.profile != Profile::cdc_acm) out[m++] = {0, Flag::overrun};
      continue;
    }
    if (r.error == LineError::brk) {
      if (counted && d.profile != Profile::generic) ++d.counts.brk;
      out[m++] = {0, events ? Flag::brk : Flag::normal};
      continue;
    }
    if (per_packet) {
      out[m++] = {r.c, events ? flag_of(packet) : Flag::normal};
    } else if (d.profile == Profile::cdc_acm) {
      if (r.error != LineError::none && !notified) {
        count(d.counts, r.error);
        notified = true;
      }
      out[m++] = {r.c, Flag::normal};
    } else {
      if (events) count(d.counts, r.error);
      out[m++] = {r.c, events ? flag_of(r.error) : Flag::normal};
    }
  }
  return m;
}

// The terminal's bytes for one flagged character.
std::size_t terminal_bytes(const Device& d, Flagged f, uint8_t* out) {
  std::size_t n = 0;
  switch (f.flag) {
    case Flag::normal:
      if (f.c == MARK && mode(d, PARMRK)) out[n++] = MARK;  // n_tty_receive_char
      out[n++] = f.c;
      break;
    case Flag::brk:  // n_tty_receive_break
      if (mode(d, IGNBRK) || mode(d, BRKINT)) break;
      if (mode(d, PARMRK)) {
        out[n++] = MARK;
        out[n++] = 0;
      }
      out[n++] = 0;
      break;
    case Flag::frame:
    case Flag::parity:  // n_tty_receive_parity_error
      if (!mode(d, INPCK)) {
        out[n++] = f.c;
      } else if (mode(d, PARMRK) && !mode(d, IGNPAR)) {
        out[n++] = MARK;
        out[n++] = 0;
        out[n++] = f.c;
      } else if (!mode(d, IGNPAR)) {
        out[n++] = 0;
      }
      break;
    case Flag::overrun:  // n_tty_receive_overrun: logged, nothing queued
      break;
  }
  return n;
}

}  // namespace

bool line_error_of_name(const char* name, LineError& error) { return value_of_name(ERROR_NAMES, name, error); }

// Called under the device's lock, from the event's count.
void line_error_fired(Device& d, const Event& e) {
  d.error_due = e.error;
  d.error_chars_left = e.error_chars;
  log_event(d, "error %s %d", name_of(e.error), e.error_chars);
}

bool line_errors_due(Device& d) {
  pthread_mutex_lock(&d.lock);
  const bool due = d.error_chars_left > 0 || (d.far_baud != 0 && d.far_baud != d.line_baud);
  pthread_mutex_unlock(&d.lock);
  return due;
}

ssize_t read_with_line_errors(Device& d, void* bytes, size_t n) {
  const std::size_t room = n / MARKED_MAX;
  if (room == 0) return real().read(d.fd, bytes, n);
  uint8_t chars[CHARS_MAX];
  const ssize_t got = take_characters(d, chars, room < CHARS_MAX ? room : CHARS_MAX);
  if (got <= 0) return got;
  Received in[CHARS_MAX];
  Flagged flagged[FLAGGED_MAX];
  pthread_mutex_lock(&d.lock);
  assign_errors(d, chars, static_cast<std::size_t>(got), in);
  const std::size_t m = d.profile == Profile::uart16550 ? uart_driver(d, in, static_cast<std::size_t>(got), flagged)
                                                        : usb_driver(d, in, static_cast<std::size_t>(got), flagged);
  pthread_mutex_unlock(&d.lock);
  auto* out = static_cast<uint8_t*>(bytes);
  std::size_t length = 0;
  for (std::size_t i = 0; i < m && length + MARKED_MAX <= n; ++i) {
    if (flagged[i].flag != Flag::normal)
      log_event(d, "flag %s %02x", FLAG_NAMES[static_cast<int>(flagged[i].flag)], flagged[i].c);
    else if (flagged[i].c == 0x11 || flagged[i].c == 0x13)
      log_event(d, "rx %s", flagged[i].c == 0x11 ? "XON" : "XOFF");
    length += terminal_bytes(d, flagged[i], out + length);
  }
  d.received += static_cast<uint64_t>(got);
  log_event(d, "read %zu", length);
  count_reached(d);
  if (length == 0) {  // all of it dropped or lost: nothing to read yet
    errno = EAGAIN;
    return -1;
  }
  return static_cast<ssize_t>(length);
}

// The tty layer zeroes the record that the driver's get_icount fills
// (tty_io.c, tty_tiocgicount); the model keeps the error counts alone.
int line_error_ioctl(Device& d, unsigned long request, void* arg, bool& handled) {
  handled = request == TIOCGICOUNT;
  if (!handled) return 0;
  if (d.profile == Profile::generic) {
    errno = ENOTTY;
    return -1;
  }
  serial_icounter_struct icount{};
  pthread_mutex_lock(&d.lock);
  icount.frame = d.counts.frame;
  icount.parity = d.counts.parity;
  icount.brk = d.counts.brk;
  icount.overrun = d.counts.overrun;
  icount.buf_overrun = d.counts.buf_overrun;
  pthread_mutex_unlock(&d.lock);
  std::memcpy(arg, &icount, sizeof icount);
  return 0;
}

}  // namespace hw
