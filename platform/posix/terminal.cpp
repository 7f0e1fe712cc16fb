// The terminal: raw mode on the terminal of standard input and job control
// around it, whether the output streams are terminals, and the screen,
// which clears on the ECMA-48 sequence alone.
//
// Only a program in the terminal's foreground process group changes its
// modes: one in the background would be stopped by SIGTTOU for trying, and
// the change would land on the terminal of another job. The modes found are
// kept in static storage, so that the signal handlers give them back with
// nothing but async-signal-safe calls: a fatal signal gives them back before
// it ends the program (a step of the fatal-signal handler), Ctrl-Z before
// the program stops, and SIGCONT takes the terminal again when the program
// goes on in the foreground.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/posix/posix_backend.h"
#include "platform/process.h"
#include "platform/shared/backend.h"
#include "platform/terminal.h"

namespace {

constexpr int STDIN_FD = 0;
constexpr unsigned char DEFAULT_ERASE = 0x7F;

enum State : sig_atomic_t {
  UNCHECKED,    // not looked at yet
  NO_TERMINAL,  // standard input is not a terminal
  GIVEN_BACK,   // a terminal in the modes it had (or not taken yet)
  RAW,          // taken: raw mode is on
};

volatile sig_atomic_t state = UNCHECKED;
// Written only while the state is not RAW, and only with the stop and
// continue signals blocked or in their handlers.
termios found_modes;
termios raw_modes;
volatile unsigned char erase_char = DEFAULT_ERASE;

// What each of these functions calls is async-signal-safe: they run in the
// handlers as well.

// A terminal that is not this program's controlling terminal has no
// foreground: job control never stops a program for using it.
bool in_foreground() {
  pid_t foreground = tcgetpgrp(STDIN_FD);
  return foreground == getpgrp() || (foreground < 0 && errno == ENOTTY);
}

termios raw_from(const termios& found) {
  termios raw = found;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void take_if_foreground() {
  if (state != GIVEN_BACK || !in_foreground()) return;
  termios now;
  if (tcgetattr(STDIN_FD, &now) != 0) return;
  found_modes = now;
  raw_modes = raw_from(now);
  erase_char = now.c_cc[VERASE];
  // RAW before the change: a fatal signal in between gives back the modes
  // that are on anyway.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  state = RAW;
  if (tcsetattr(STDIN_FD, TCSANOW, &raw_modes) != 0) state = GIVEN_BACK;
}

void give_back() {
  if (state != RAW) return;
  if (in_foreground()) tcsetattr(STDIN_FD, TCSANOW, &found_modes);
  state = GIVEN_BACK;
}

// After a stop: in the foreground the terminal is raw again (whoever held
// it meanwhile may have changed its modes); in the background it belongs to
// another job and is left as it is.
void resume() {
  if (state != RAW) {
    take_if_foreground();
  } else if (in_foreground()) {
    tcsetattr(STDIN_FD, TCSANOW, &raw_modes);
  } else {
    state = GIVEN_BACK;
  }
}

struct sigaction stop_action;

// Ctrl-Z: the terminal goes back, then the stop signal takes its default
// action, here in the handler, until SIGCONT.
void on_stop(int) {
  int saved_errno = errno;
  give_back();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(SIGTSTP, &default_action, nullptr);
  sigset_t stop_signal;
  sigemptyset(&stop_signal);
  sigaddset(&stop_signal, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop_signal, nullptr);  // stopped here
  sigprocmask(SIG_BLOCK, &stop_signal, nullptr);
  sigaction(SIGTSTP, &stop_action, nullptr);
  // No SIGCONT follows where the stop was refused (an orphaned process group).
  resume();
  errno = saved_errno;
}

void on_continue(int) {
  int saved_errno = errno;
  resume();
  errno = saved_errno;
}

void install_job_control_handlers() {
  stop_action = {};
  stop_action.sa_handler = on_stop;
  stop_action.sa_flags = SA_RESTART;
  sigfillset(&stop_action.sa_mask);
  struct sigaction current {};
  // A program started with Ctrl-Z ignored is not stopped by it.
  if (sigaction(SIGTSTP, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL)
    sigaction(SIGTSTP, &stop_action, nullptr);
  struct sigaction continue_action {};
  continue_action.sa_handler = on_continue;
  continue_action.sa_flags = SA_RESTART;
  sigfillset(&continue_action.sa_mask);
  sigaction(SIGCONT, &continue_action, nullptr);
}

// Normal code changes the modes with the stop and continue signals held
// off, so that a stop never falls between the foreground test and the change.
class JobControlBlocked {
 public:
  JobControlBlocked() {
    sigset_t job_control;
    sigemptyset(&job_control);
    sigaddset(&job_control, SIGTSTP);
    sigaddset(&job_control, SIGCONT);
    sigprocmask(SIG_BLOCK, &job_control, &previous_);
  }
  ~JobControlBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  JobControlBlocked(const JobControlBlocked&) = delete;
  JobControlBlocked& operator=(const JobControlBlocked&) = delete;

 private:
  sigset_t previous_;
};

void give_back_at_exit() {
  JobControlBlocked blocked;
  give_back();
}

void check_terminal() {
  if (!isatty(STDIN_FD)) {
    state = NO_TERMINAL;
    return;
  }
  state = GIVEN_BACK;
  std::atexit(give_back_at_exit);
  plat::posix::run_on_fatal_signal(give_back);
  install_job_control_handlers();
}

}  // namespace

namespace plat::posix {

bool hold_terminal() {
  if (state == RAW) return true;
  if (state == UNCHECKED) check_terminal();
  if (state == NO_TERMINAL || !in_foreground()) return false;
  JobControlBlocked blocked;
  take_if_foreground();
  return state == RAW;
}

unsigned char terminal_erase_char() { return erase_char; }

}  // namespace plat::posix

namespace plat {

bool out_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

bool err_is_terminal() { return isatty(STDERR_FILENO) == 1; }

void clear_screen() {
  out_write(console::CLEAR_SCREEN_SEQUENCE);
  out_flush();
}

}  // namespace plat
