#include "sim/server.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "sim/command.h"
#include "sim/line.h"

namespace {

volatile sig_atomic_t stop_flag = 0;

void on_stop_signal(int) { stop_flag = 1; }

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

constexpr std::size_t READ_CHUNK = 4096;
// While no program has the far end open, the master reports a hang-up at
// once on every poll; we look again at this interval instead of spinning.
constexpr int64_t CLOSED_LINE_RECHECK_NS = 20'000'000;
// Garbage sent for a garbled command that would have had no answer.
constexpr std::size_t GARBLED_ANSWER_LENGTH = 8;
constexpr int64_t NS_PER_MS = 1'000'000;
constexpr std::size_t TRACE_NOTE_SIZE = 96;
// Longest wait for the far end to read the last answer before we leave.
constexpr int LEAVE_READ_WAIT_MS = 2000;

struct Session {
  const SimOptions& options;
  Instrument& instrument;
  Pty& pty;
  ByteLog& log;
  const sigset_t& waiting_mask;
  CommandAssembler assembler{};
  OutputQueue output{};
  Rng garbage_rng{};
  int64_t xon_due = 0;           // 0: no XON owed
  bool held = false;             // the computer sent XOFF
  bool line_open = false;        // a program has the far end open
  bool leave_when_sent = false;  // the answer going out is the last thing we say
  bool leave_now = false;        // stop taking bytes and leave the line
  bool gone = false;             // we left the line for good
};

// The instrument vanishes, as when its cable is pulled: the line closes
// under the program, once it has read what was sent to it.
void leave_line(Session& s) {
  wait_until_read(s.pty, LEAVE_READ_WAIT_MS);
  close_pty(s.pty);
  s.gone = true;
  trace_text("left the line");
}

void send_control(const Session& s, uint8_t byte) {
  // Flow control goes ahead of any queued reply; a full line just loses it.
  ssize_t ignored = write(s.pty.master, &byte, 1);
  (void)ignored;
  trace_text(byte == XOFF ? "sent XOFF" : "sent XON");
}

void queue_reply(Session& s, const std::string& bytes) {
  trace_bytes("reply", bytes);
  queue_bytes(s.output, bytes, monotonic_ns());
}

// At a wrong speed or framing the command arrived garbled: nothing is
// stored, and what the instrument says arrives as garbage of about the
// length of its answer.
void answer_garbled(Session& s, const Command& command) {
  if (s.options.faults.mute) return;
  std::size_t length = GARBLED_ANSWER_LENGTH;
  if (command.kind == CommandKind::Ready || command.kind == CommandKind::Query) {
    Reply reply = answer_command(s.instrument, command);
    if (reply.kind != ReplyKind::None) length = render_reply(reply, s.options.faults).size();
  }
  queue_reply(s, make_garbage(length, s.garbage_rng));
}

void handle_command(Session& s) {
  trace_bytes("command", s.assembler.text);
  Command command = s.assembler.overflowed ? Command{} : parse_command(s.assembler.text);
  LineSettings line;
  // The computer may have changed the line since the last command. A
  // device's settings are our own, not the far end's: there a mismatch is
  // the wire's to garble.
  bool shared_line = s.pty.device.empty();
  if (shared_line && (!read_line_settings(s.pty.master, line) || !line_matches(line, s.options.baud))) {
    char note[TRACE_NOTE_SIZE];
    std::snprintf(note, sizeof note, "line at %d baud%s, instrument at %d: garbled", line.baud,
                  line.eight_bits && !line.parity ? "" : " (not 8N1)", s.options.baud);
    trace_text(note);
    answer_garbled(s, command);
    return;
  }
  Reply reply = answer_command(s.instrument, command);
  if (reply.kind != ReplyKind::None) queue_reply(s, render_reply(reply, s.options.faults));
  if (leaves_after(reply, s.options.faults)) s.leave_when_sent = true;
}

void take_byte(Session& s, uint8_t byte) {
  if (byte == XOFF) s.held = true;
  if (byte == XON) s.held = false;
  bool complete = feed_command_byte(s.assembler, byte);
  int vanish_receiving = s.options.faults.vanish_receiving;
  if (vanish_receiving > 0 && s.assembler.received == static_cast<std::size_t>(vanish_receiving)) {
    s.leave_now = true;
    return;
  }
  int xoff_after = s.options.faults.xoff_after;
  if (xoff_after > 0 && s.assembler.received == static_cast<std::size_t>(xoff_after) && !complete) {
    send_control(s, XOFF);
    s.xon_due = monotonic_ns() + s.options.faults.xoff_ms * NS_PER_MS;
  }
  if (complete) {
    handle_command(s);
    start_command(s.assembler);
  }
}

// The program at the far end closed it. A real line loses what nobody was
// listening for, so the next program starts on a quiet line.
void hang_up(Session& s) {
  start_command(s.assembler);
  clear_output(s.output);
  s.xon_due = 0;
  s.held = false;
  s.line_open = false;
  discard_unread_output(s.pty);
  if (!s.pty.device.empty()) {
    // A device hangs up when it goes away: it is looked for again.
    close_pty(s.pty);
    trace_text("device gone");
    return;
  }
  trace_text("far end closed");
}

// False when the far end hung up.
bool read_line(Session& s) {
  std::array<uint8_t, READ_CHUNK> buffer;
  for (;;) {
    ssize_t n = read(s.pty.master, buffer.data(), buffer.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (n <= 0) return false;
    // Bytes after the moment we leave the line never reached us.
    std::size_t taken = 0;
    while (taken < static_cast<std::size_t>(n) && !s.leave_now) take_byte(s, buffer[taken++]);
    log_received(s.log, buffer.data(), taken);
    if (s.leave_now) return true;
  }
}

timespec to_timespec(int64_t ns) {
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// Waits for a program to open the far end. Returns false on a failed wait.
bool wait_for_far_end(Session& s) {
  timespec pause = to_timespec(CLOSED_LINE_RECHECK_NS);
  if (ppoll(nullptr, 0, &pause, &s.waiting_mask) < 0 && errno != EINTR) return false;
  // A device has no far end to open: it serves whenever it is there.
  if (!s.pty.device.empty()) {
    s.line_open = s.pty.master >= 0 || reopen_device(s.pty, s.options.baud);
    if (s.line_open) trace_text("device open");
    return true;
  }
  pollfd pfd{s.pty.master, POLLIN, 0};
  if (poll(&pfd, 1, 0) < 0) return errno == EINTR;
  // Bytes left by a program that has already closed again are still read.
  s.line_open = (pfd.revents & POLLIN) || !(pfd.revents & POLLHUP);
  if (s.line_open) trace_text("far end opened");
  return true;
}

// One wait on the line and the timers, then whatever is due. False on failure.
bool serve_once(Session& s) {
  int64_t now = monotonic_ns();
  if (s.xon_due != 0 && now >= s.xon_due) {
    send_control(s, XON);
    s.xon_due = 0;
  }
  int64_t wait = -1;
  bool want_write = false;
  if (output_pending(s.output) && !s.held) {
    wait = output_wait_ns(s.output, now);
    want_write = wait == 0;
    if (want_write) wait = -1;
  }
  if (s.xon_due != 0) wait = wait < 0 ? s.xon_due - now : std::min(wait, s.xon_due - now);
  pollfd pfd{s.pty.master, static_cast<short>(POLLIN | (want_write ? POLLOUT : 0)), 0};
  timespec timeout = to_timespec(std::max<int64_t>(wait, 0));
  int r = ppoll(&pfd, 1, wait < 0 ? nullptr : &timeout, &s.waiting_mask);
  if (r < 0) return errno == EINTR;
  bool open = true;
  if (pfd.revents & POLLIN)
    open = read_line(s);
  else if (pfd.revents & (POLLHUP | POLLERR))
    open = false;
  if (open && !s.leave_now && (pfd.revents & POLLOUT) && !write_due_output(s.output, s.pty.master, monotonic_ns()))
    open = false;
  if (!open)
    hang_up(s);
  else if (s.leave_now || (s.leave_when_sent && !output_pending(s.output)))
    leave_line(s);
  return true;
}

}  // namespace

void install_stop_signals(sigset_t& waiting_mask) {
  sigset_t blocked;
  sigemptyset(&blocked);
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int sig : STOP_SIGNALS) {
    sigaction(sig, &action, nullptr);
    sigaddset(&blocked, sig);
  }
  signal(SIGPIPE, SIG_IGN);
  sigprocmask(SIG_BLOCK, &blocked, &waiting_mask);
  for (int sig : STOP_SIGNALS) sigdelset(&waiting_mask, sig);
}

bool stop_requested() { return stop_flag != 0; }

int serve(const SimOptions& options, Instrument& instrument, Pty& pty, ByteLog& log, const sigset_t& waiting_mask) {
  Session s{options, instrument, pty, log, waiting_mask};
  s.garbage_rng = make_rng(options.seed + 1);
  if (options.paced) s.output.character_ns = character_time_ns(options.baud);
  while (!stop_requested() && !s.gone) {
    bool ok = s.line_open ? serve_once(s) : wait_for_far_end(s);
    if (!ok) {
      std::perror("q57sim: waiting on the line");
      return 1;
    }
  }
  return 0;
}
