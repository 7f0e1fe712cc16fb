// What was captured, said in one line on a terminal error stream in the
// place of the progress line once the file is written: the source, the
// samples, volts and time per division, the lowest and highest volts and
// the file. Nothing when the error stream is no terminal.
#pragma once
#include "link/link.h"

// Notes the reply that is being written, as the converters would read it.
void note_capture(const ReplyBuffer& reply);
// pullwave's end of a run: the summary when the run succeeded, then the
// link's end of a run.
int pullwave_run_end(int status);
