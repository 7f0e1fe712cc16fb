// The simulator as a program: the pseudo-terminal that stands for the
// serial cable, what the instrument still has to send and when, the record
// of what it received, the signals that stop it, and the serving loop that
// puts the instrument on the line.
#pragma once
#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "sim/instrument.h"
#include "sim/options.h"

// The pseudo-terminal: we keep the master end; the computer side opens the
// far end by its path. On a serial device (--device) the device is our end
// and the far end is whatever the cable reaches: `master` is the device,
// -1 while it is gone.
struct Pty {
  int master = -1;
  std::string far_end;  // path of the slave device, e.g. /dev/pts/3
  std::string device;   // --device: the device we serve on, else empty
};

// Opens a new pseudo-terminal whose line starts raw at `baud`.
bool open_pty(Pty& pty, int baud, std::string& error);
void close_pty(Pty& pty);

// Opens `device` as our end of the line, locked against every other user
// (as the programs lock their ports), raw at `baud`, with DCD ignored.
bool open_device(Pty& pty, const std::string& device, int baud, std::string& error);
// Looks for the device again after it went away (a USB adapter unplugged,
// a gadget unbound): true once it is back and open.
bool reopen_device(Pty& pty, int baud);

// Drops what we sent that the far end never read, so the next program that
// opens the line does not find the last one's leftovers.
void discard_unread_output(const Pty& pty);

// Waits until the far end has read everything we sent, or timeout_ms have
// passed: what is still unread when the master closes is lost to it.
void wait_until_read(const Pty& pty, int timeout_ms);

// Makes `link` a symbolic link to `target`; an old symbolic link there is
// replaced, anything else is left alone and refused.
bool make_link(const std::string& link, const std::string& target, std::string& error);
// Removes `link` if it still points at `target`.
void remove_link(const std::string& link, const std::string& target);

// What the instrument still has to send, and when each byte may go.
struct OutputQueue {
  std::string bytes;
  std::size_t sent = 0;
  int64_t character_ns = 0;  // 0: unpaced, everything goes as fast as the line takes it
  int64_t next_due = 0;      // monotonic time at which the next byte may go
};

int64_t monotonic_ns();

void queue_bytes(OutputQueue& queue, std::string_view bytes, int64_t now);
bool output_pending(const OutputQueue& queue);
// Nanoseconds until the next byte is due (0: now); only when output is pending.
int64_t output_wait_ns(const OutputQueue& queue, int64_t now);
// Writes the bytes that are due. False when the line refused them for good.
bool write_due_output(OutputQueue& queue, int fd, int64_t now);
void clear_output(OutputQueue& queue);

// The record of what the instrument received, and the running commentary
// of --verbose.
struct ByteLog {
  std::FILE* file = nullptr;
};

// Opens `path` for appending; an empty path keeps no log.
bool open_byte_log(ByteLog& log, const std::string& path, std::string& error);
// Appends the bytes exactly as received and flushes, so that a test reading
// the file sees every command that has come in.
void log_received(ByteLog& log, const uint8_t* bytes, std::size_t count);
void close_byte_log(ByteLog& log);

void set_verbose(bool on);
// One line on the error stream with --verbose: `what` and the bytes, with
// everything that is not printable shown as <hh>, long texts shortened.
void trace_bytes(const char* what, std::string_view bytes);
void trace_text(const char* what);

// SIGTERM, SIGINT and SIGHUP end the simulator cleanly. They are blocked
// except while it waits, so none can slip in between a check and a wait.
// Installs the handlers and blocks the signals; `waiting_mask` is the mask
// to wait with (ppoll), under which they are let through.
void install_stop_signals(sigset_t& waiting_mask);
bool stop_requested();

// The instrument at work: reads commands off the line, answers them, and
// keeps serving one program after another until it is told to stop.
// Returns the exit status: 0 once a stop signal came or the instrument left
// the line (a fault that closes it), 1 when the line failed.
int serve(const SimOptions& options, Instrument& instrument, Pty& pty, ByteLog& log, const sigset_t& waiting_mask);
