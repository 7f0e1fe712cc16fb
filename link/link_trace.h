// The trace of the line (UTILTRACE=file): what the link did and what went
// over the line, with milliseconds from the start of the run, kept in a
// fixed buffer and appended to the file at the end of each exchange, when
// the buffer is full, and when the run ends. Without UTILTRACE every call
// here returns at once.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/serial.h"

constexpr const char* TRACE_ENV = "UTILTRACE";

// The port that the events after this belong to, and its device.
void trace_port(const char* name, const char* device);
// Back to a port named before by trace_port, whose events go on in turn
// with another's (the AUTO search's ports side by side).
void trace_back_to_port(const char* name);
void trace_dtr(bool on);
void trace_line_settings(uint8_t init_byte);
// The line the driver set instead of the one asked for.
void trace_line_refused(const plat::LineSettings& given);
void trace_sent(uint8_t ch);
void trace_received(uint16_t word);
void trace_idle_end(uint32_t passes);
// An exchange that its bound ended, the line still talking.
void trace_bound_end(uint64_t bound_ms);
// The port of trace_port was passed over by the AUTO search, unopened, for
// being what `what` says.
void trace_passed_over(const char* what);
// Any other event, as a text of its own ("exchange result 0").
void trace_event(std::string_view text);
void trace_flush();
// True when the trace names device, a port of the run: the trace is then
// given up, so that nothing of it goes down the line.
bool trace_names_port(const char* device);

// The end of the run: its exit status recorded and the trace written out.
// True once a trace file could not be written (it is then given up).
void trace_end(int status);
bool trace_failed();
// Back to the state before the first event, with the environment read
// anew (each unit test is a run of its own).
void trace_reset();
