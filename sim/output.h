// What the instrument still has to send, and when each byte may go.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct OutputQueue {
  std::string bytes;
  std::size_t sent = 0;
  int64_t character_ns = 0;  // 0: unpaced, everything goes as fast as the line takes it
  int64_t next_due = 0;      // monotonic time at which the next byte may go
};

int64_t monotonic_ns();

void queue_bytes(OutputQueue& queue, std::string_view bytes, int64_t now);
bool output_pending(const OutputQueue& queue);
// Nanoseconds until the next byte is due (0: now); only when output is pending.
int64_t output_wait_ns(const OutputQueue& queue, int64_t now);
// Writes the bytes that are due. False when the line refused them for good.
bool write_due_output(OutputQueue& queue, int fd, int64_t now);
void clear_output(OutputQueue& queue);
