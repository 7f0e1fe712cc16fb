// What a running program has: its standard output and error stream, its
// environment, a clock, and its exit.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Banners, warnings and progress texts.
void out_write(std::string_view text);
void out_flush();

// True when the standard output is a terminal.
bool out_is_terminal();

// From now on out_write's texts go to the error stream: the standard output
// carries an output's data alone.
void out_to_error_stream();

// Error messages. Standard output is flushed first, so that a log of both
// streams shows what was printed in the order it was printed.
void err_write(std::string_view text);
// From now on err_write's texts are appended to sink instead of going to
// the error stream, until this is called with nullptr: a caller that is no
// program (the Python module) hands the message of an error to its own
// caller, not to a console.
void err_to_text(std::string* sink);
// True when the error stream is a terminal a user watches (a status line
// that is rewritten in place makes sense there, and only there).
bool err_is_terminal();

// Environment variables.
// The value of the variable, or nullptr when it is not defined. An empty
// value is defined.
const char* get_env(const char* name);

// Millisecond delay.
void delay_ms(unsigned ms);

// Microsecond delay, for a wait of a few milliseconds that must end close
// to its time (where the system's timer allows: a whole millisecond on
// Windows, rounded up).
void delay_us(unsigned us);

// Milliseconds on a clock that only goes forward, from an arbitrary start,
// and microseconds on the same clock.
constexpr int64_t US_PER_MS = 1000;
uint64_t monotonic_ms();
uint64_t monotonic_us();

// Ends the program with the low 8 bits of status. It unwinds to the
// program's main, which returns the status, so a program ends the same way
// from anywhere, on every platform and under test: what is open on the way
// is closed as on a return, then the ordinary exit flushes and closes the
// streams and restores the terminal.
struct ProcessEnd {
  int status;
};
[[noreturn]] inline void exit_process(int status) { throw ProcessEnd{status & 0xFF}; }

// A program's main: runs body and returns the status it ended with (0 when
// it returns).
template <typename Body>
int run_process(Body body) {
  try {
    body();
  } catch (const ProcessEnd& end) {
    return end.status;
  }
  return 0;
}

}  // namespace plat
