#include "sim/signals.h"

namespace {

volatile sig_atomic_t stop_flag = 0;

void on_stop_signal(int) { stop_flag = 1; }

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

void install_stop_signals(sigset_t& waiting_mask) {
  sigset_t blocked;
  sigemptyset(&blocked);
  struct sigaction action{};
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
