// One handler for every signal that ends the program: it runs the steps that
// put things right, then lets the signal take its default action, so that the
// parent still sees the program killed by that signal (and a core dump where
// the signal makes one).
#include "platform/posix/posix_backend.h"

#include <signal.h>

#include <atomic>
#include <cstddef>

namespace {

// SIGXFSZ is left to the code that writes files: a file that grows past its
// limit is a write that fails.
constexpr int POSIX_FATAL_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM,
                                       SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGABRT,
                                       SIGSYS,  SIGTRAP, SIGSEGV,   SIGBUS,  SIGFPE,  SIGILL};
constexpr int POSIX_FATAL_SIGNAL_COUNT = static_cast<int>(sizeof POSIX_FATAL_SIGNALS / sizeof *POSIX_FATAL_SIGNALS);
constexpr int MAX_SYSTEM_FATAL_SIGNALS = 64;

// Raised by the instruction that faulted: returning from the handler runs it
// again and it faults again, now under the default action.
constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The handler runs on a stack of its own, so that it still runs when the
// program's stack has overflowed.
constexpr std::size_t HANDLER_STACK_SIZE = 64 * 1024;
alignas(16) char handler_stack[HANDLER_STACK_SIZE];

plat::posix::FatalSignalStep steps[plat::posix::MAX_FATAL_SIGNAL_STEPS];
volatile sig_atomic_t step_count = 0;
bool handlers_installed = false;

bool raised_by_a_fault(int sig, const siginfo_t* info) {
  // si_code > 0: the kernel raised it for an instruction; kill and raise give 0 or less.
  if (!info || info->si_code <= 0) return false;
  for (int fault : FAULT_SIGNALS)
    if (sig == fault) return true;
  return false;
}

void on_fatal_signal(int sig, siginfo_t* info, void*) {
  for (int i = 0; i < step_count; ++i) steps[i]();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(sig, &default_action, nullptr);
  if (raised_by_a_fault(sig, info)) return;
  // Blocked until the handler returns; then the default action ends the program.
  raise(sig);
}

void use_handler_stack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;  // one is set already
  stack_t own{};
  own.ss_sp = handler_stack;
  own.ss_size = sizeof handler_stack;
  sigaltstack(&own, nullptr);
}

bool is_default(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_DFL;
}

void install_handlers() {
  int signals[POSIX_FATAL_SIGNAL_COUNT + MAX_SYSTEM_FATAL_SIGNALS];
  int count = 0;
  for (int sig : POSIX_FATAL_SIGNALS) signals[count++] = sig;
  count += plat::posix::system_fatal_signals(signals + count, MAX_SYSTEM_FATAL_SIGNALS);

  use_handler_stack();
  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // The steps run once, one signal at a time.
  sigfillset(&action.sa_mask);
  // Each handler goes in with one call, and the rare disposition that was
  // not the default is put back. Meanwhile every signal is held: one that
  // comes in between waits, and is dropped if it turns out to be ignored.
  sigset_t all, previous_mask;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous_mask);
  for (int i = 0; i < count; ++i) {
    struct sigaction previous {};
    if (sigaction(signals[i], &action, &previous) == 0 && !is_default(previous))
      sigaction(signals[i], &previous, nullptr);
  }
  sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
}

}  // namespace

namespace plat::posix {

void run_on_fatal_signal(FatalSignalStep step) {
  for (int i = 0; i < step_count; ++i)
    if (steps[i] == step) return;
  if (step_count == MAX_FATAL_SIGNAL_STEPS) return;
  if (!handlers_installed) {
    install_handlers();
    handlers_installed = true;
  }
  steps[step_count] = step;
  // The step is in place before a handler can see it counted.
  std::atomic_signal_fence(std::memory_order_release);
  step_count = step_count + 1;
}

}  // namespace plat::posix
