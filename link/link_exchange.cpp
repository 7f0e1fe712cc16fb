// One command and its reply: the command goes out at the link's pace while
// the reply is collected through the character filter, in one polling loop
// in which waiting characters are always taken first.
#include <cstdio>
#include <cstring>

#include "driver/errors.h"
#include "link/link.h"
#include "link/link_progress.h"
#include "link/link_steps.h"
#include "link/link_trace.h"
#include "platform/bounded_text.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace {

constexpr uint16_t FIRST_KEPT = 0x20;  // space
constexpr uint16_t LAST_KEPT = 0x5A;   // upper-case Z
constexpr uint16_t CHAR_BITS = 0x7F;
constexpr uint16_t CHAR_LF = 0x0A;
constexpr uint16_t CHAR_FF = 0x0C;
constexpr uint16_t CHAR_CR = 0x0D;
// While characters keep coming the keyboard is asked at most this often: a
// key is then seen within a few milliseconds, which no user can tell from
// at once, and a reply no longer costs a keyboard read per character. After
// a wait, which a key ends as a character does, and while the handshake
// lines are off, it is asked at every poll.
constexpr uint64_t KEY_POLL_MS = 4;
// The line after a send that timed out: the port, its device, what
// happened and two counts.
constexpr std::size_t SEND_COUNTS_SIZE = 80;
constexpr std::size_t SEND_TIMEOUT_LINE_SIZE = 128 + plat::DEVICE_PATH_MAX;

uint32_t quiet_limit(const Exchange& x) { return x.heard ? x.window.quiet_passes : x.window.first_passes; }

// Once the command is out, a line that talks on for longer than the
// longest reply takes ends the exchange all the same; so does a probe held
// back by XOFF for as long, counted from its start.
bool past_bound(const Exchange& x) {
  const bool counted = x.sent >= x.length || (x.hold_bounded && !x.may_send);
  return counted && plat::monotonic_ms() - x.out_ms >= x.window.bound_ms;
}

uint64_t keyboard_asked_ms = 0;
StopCheck stop_check = nullptr;
bool waited_since_asked = true;  // a key may have ended a wait

// ESC ends the program at once and without a message; any other key is
// read and thrown away. The progress line goes first, and the trace is
// written out, as on every way out.
void check_keyboard() {
  keyboard_asked_ms = plat::monotonic_ms();
  waited_since_asked = false;
  if (!(stop_check ? stop_check() : escape_pressed())) return;
  progress_end();
  trace_event("ESC");
  trace_flush();
  plat::exit_process(0);
}

// A line that has gone (the adapter unplugged, the far end closed) will
// bring nothing more: no reply, no XON, no modem lines. Waiting on it would
// only end after the idle passes, with a reply that passes for a whole one.
void check_line(int port) {
  if (!plat::serial_line_lost(port)) return;
  progress_end();
  trace_event("line lost");
  trace_flush();
  fatal_error(E_CONNECTION_LOST, "");
}

// Polls until DSR and CTS are both on, however long that takes, unless the
// line itself is gone. streaming: a character was taken in this phase.
uint16_t poll_until_ready(int port, bool streaming) {
  for (;;) {
    uint16_t status = plat::serial_status(port);
    const bool ready = (status & HANDSHAKE_LINES) == HANDSHAKE_LINES;
    const bool quiet = !streaming && !(status & plat::SERIAL_DATA_READY);
    // A wait that ends with a character waiting ended for it (a key that
    // came at the same moment is seen by the time rule).
    if (status & plat::SERIAL_DATA_READY) waited_since_asked = false;
    if (!ready || (quiet && waited_since_asked) || plat::monotonic_ms() - keyboard_asked_ms >= KEY_POLL_MS)
      check_keyboard();
    check_line(port);
    if (ready) return status;
    plat::delay_ms(MODEM_WAIT_MS);
  }
}

// Stores a character in the reply, or takes it as XON or XOFF, or notes it
// as invalid: the character filter, over the whole word, so that a
// character that came with an error or time-out bit is no longer in any of
// the kept ranges.
void store_char(Exchange& x, uint16_t word, ReplyBuffer& reply) {
  if (word == plat::XOFF) {
    x.may_send = false;
  } else if (word == plat::XON) {
    if (!x.may_send) x.pace_from_us = plat::monotonic_us();
    x.may_send = true;
  } else if (word >= FIRST_KEPT && word <= LAST_KEPT) {
    if (x.reply_length < MAX_REPLY)
      reply[x.reply_length++] = static_cast<char>(word);
    else
      x.invalid = true;  // no room left: rejected like an invalid character
  } else if (word != CHAR_LF && word != CHAR_FF && word != CHAR_CR) {
    x.invalid = true;
  }
  if (word != plat::XOFF && word != plat::XON) x.heard = true;
}

// Takes every waiting character; true when anything was received.
bool receive_phase(Exchange& x, ReplyBuffer& reply, int port) {
  bool received = false;
  while (x.last != CHAR_END && !past_bound(x)) {
    uint16_t status = poll_until_ready(port, received);
    if (!(status & plat::SERIAL_DATA_READY)) break;
    uint16_t word = plat::serial_receive(port);
    received = true;
    trace_received(word);
    // NUL: ignored, idle count kept. One that came with a line error is the
    // mark of a break or a garbled frame, and is invalid like any other.
    if ((word & CHAR_BITS) == 0 && !(word & plat::SERIAL_LINE_ERRORS)) continue;
    store_char(x, word, reply);
    progress_update(x.sent, reply, x.reply_length);
    x.idle = 0;
    x.last = word;
  }
  return received;
}

// A character that the port's driver did not take in time (a device that
// stalls with all its write buffers busy) is not sent: going on would leave
// a gap in the command, and a stored curve other than the one sent.
void check_sent(int port, uint16_t status, const Exchange& x) {
  if (!(status & plat::SERIAL_TIMEOUT)) return;
  progress_end();
  trace_event("send timed out");
  trace_flush();
  char counts[SEND_COUNTS_SIZE];
  std::snprintf(counts, sizeof counts, " (%zu of the command's %zu sent)\n", x.sent, x.length);
  BoundedText<SEND_TIMEOUT_LINE_SIZE> line;
  line.append(port_name(port).data());
  line.append(" ");
  line.append(plat::serial_port_info(port).device.data());
  line.append(": the device stopped taking characters");
  line.append(counts);
  fatal_error_with_lines(E_SERIAL_TIMEOUT, "", line.view());
}

bool send_phase(Exchange& x, const ReplyBuffer& reply, int port) {
  if (x.sent >= x.length || !x.may_send) return false;
  const uint64_t due_us = x.pace_from_us + SEND_PACE_US;
  const uint64_t now_us = plat::monotonic_us();
  if (due_us > now_us) plat::delay_us(static_cast<unsigned>(due_us - now_us));
  x.pace_from_us = plat::monotonic_us();
  const uint16_t status = plat::serial_send(port, static_cast<uint8_t>(x.command[x.sent]));
  check_line(port);
  check_sent(port, status, x);
  trace_sent(static_cast<uint8_t>(x.command[x.sent]));
  if (++x.sent == x.length) x.out_ms = plat::monotonic_ms();
  progress_update(x.sent, reply, x.reply_length);
  return true;
}

// A pass that neither took nor sent anything while the command is held
// back after a semicolon ended reading: no XON can come any more, so only
// ESC (or the line's loss) ends this wait, and the keyboard is watched here
// since the receive phase no longer runs.
void held_after_semicolon(int port) {
  plat::delay_ms(MODEM_WAIT_MS);
  check_keyboard();
  check_line(port);
}

}  // namespace

void exchange_start(Exchange& x, const char* command, ReplyBuffer& reply, int port, ProgressOf shown) {
  x = Exchange{command,
               std::strlen(command),
               0,
               0,
               0,
               false,
               true,
               0,
               reply_window(port),
               false,
               plat::monotonic_ms(),
               plat::monotonic_us(),
               &reply,
               port,
               false,
               false,
               false};
  progress_begin(shown, x.length);
}

uint32_t exchange_go_on(Exchange& x) {
  while ((x.last != CHAR_END || x.sent < x.length) && x.idle < quiet_limit(x)) {
    if (past_bound(x)) {
      x.bounded = true;
      return 0;
    }
    bool received = receive_phase(x, *x.reply, x.port);
    bool sent = send_phase(x, *x.reply, x.port);
    if (!received && !sent) {
      // Once the command is out, the run of quiet passes is waited out by
      // the caller in one wait, which ends early when a character or a key
      // comes in, so the idle count stays what pass-by-pass polling gives.
      if (x.sent >= x.length) return quiet_limit(x) - x.idle;
      // Held back by XOFF: the idle count stays 0 until XON comes, and the
      // wait for it is the caller's too, so that the AUTO search goes on
      // with the other ports meanwhile.
      x.idle = 0;
      if (x.last != CHAR_END) {
        x.held = true;
        return IDLE_LIMIT;
      }
      held_after_semicolon(x.port);
      continue;
    }
    ++x.idle;
    if (x.sent < x.length) x.idle = 0;
  }
  return 0;
}

// A wait ends at once when the line is lost, which is then reported before
// the idle count can end the exchange.
void exchange_waited(Exchange& x, unsigned passes) {
  if (!x.held) x.idle += passes;
  x.held = false;
  waited_since_asked = true;
  check_line(x.port);
}

int16_t exchange_finish(Exchange& x, ExchangeEnd* end) {
  (*x.reply)[x.reply_length] = '\0';
  progress_end();
  if (x.bounded)
    trace_bound_end(x.window.bound_ms);
  else if (x.idle >= quiet_limit(x))
    trace_idle_end(x.idle);
  if (end) *end = x.bounded ? ExchangeEnd::bound : x.last == CHAR_END ? ExchangeEnd::semicolon : ExchangeEnd::quiet;
  trace_event(x.invalid ? "exchange result 2 (invalid characters)" : "exchange result 0");
  trace_flush();
  return x.invalid ? EXCHANGE_INVALID : EXCHANGE_CLEAN;
}

int16_t link_exchange(const char* command, ReplyBuffer& reply, int port, ProgressOf shown, ExchangeEnd* end) {
  Exchange x;
  exchange_start(x, command, reply, port, shown);
  while (const uint32_t passes = exchange_go_on(x)) exchange_waited(x, plat::serial_idle_wait(port, passes));
  return exchange_finish(x, end);
}

void link_check_keyboard() { check_keyboard(); }

void link_set_stop_check(StopCheck check) { stop_check = check; }

bool escape_pressed() { return plat::key_waiting() && plat::read_key() == plat::KEY_ESC; }
