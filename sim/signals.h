// SIGTERM, SIGINT and SIGHUP end the simulator cleanly. They are blocked
// except while it waits, so none can slip in between a check and a wait.
#pragma once
#include <signal.h>

// Installs the handlers and blocks the signals; `waiting_mask` is the mask
// to wait with (ppoll), under which they are let through.
void install_stop_signals(sigset_t& waiting_mask);
bool stop_requested();
