// What a signal that ends the program does first, before its default
// action: each part of the platform that leaves something behind on an
// abrupt end (the terminal in raw mode, a half-written file) adds the step
// that puts it right.
#pragma once

namespace plat::posix {

// Runs inside a signal handler: it may call only async-signal-safe functions
// (tcsetattr, unlink, close...) and read only state that is whole whenever a
// signal can come (static storage written before the step is added, or
// volatile sig_atomic_t flags).
using FatalSignalStep = void (*)();

// At most this many steps, each added once.
constexpr int MAX_FATAL_SIGNAL_STEPS = 8;

// From now on every signal whose default action ends the program runs step
// (after the steps added before it), then takes that default action. The
// first step added installs the handlers; a signal that is ignored when they
// are installed stays ignored, and one that already has a handler keeps it.
// A step already added is not added again.
void run_on_fatal_signal(FatalSignalStep step);

}  // namespace plat::posix
