// The instrument at work: reads commands off the line, answers them, and
// keeps serving one program after another until it is told to stop.
#pragma once
#include <signal.h>

#include "sim/instrument.h"
#include "sim/log.h"
#include "sim/options.h"
#include "sim/pty.h"

// Returns the exit status: 0 once a stop signal came or the instrument left
// the line (a fault that closes it), 1 when the line failed.
int serve(const SimOptions& options, Instrument& instrument, Pty& pty, ByteLog& log,
          const sigset_t& waiting_mask);
