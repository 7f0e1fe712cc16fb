// The status line of a transfer on a terminal error stream: port, device,
// baud rate, characters so far against those expected and the time left,
// rewritten in place at most PROGRESS_PERIOD_MS apart and only when a
// character was handled, and erased at the end so that the screen holds
// what it would hold without it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "link/link.h"

constexpr uint64_t PROGRESS_PERIOD_MS = 100;

// The port the line is about, once the link is up.
void progress_port(const char* name, const char* device, const char* rate);
// An exchange begins; what = nothing shows nothing.
void progress_begin(ProgressOf what, std::size_t command_length);
// After a character was sent or received.
void progress_update(std::size_t sent, const ReplyBuffer& reply, std::size_t reply_length);
// Erases the line, if one is shown.
void progress_end();

// A caller that shows a transfer's progress its own way (the Python
// module's callback) is told the characters counted so far and those
// expected (0 while not known yet) at every character; the status line is
// then never drawn. nullptr: the line as above.
using ProgressWatcher = void (*)(std::size_t done, std::size_t expected);
void progress_watch(ProgressWatcher watcher);
