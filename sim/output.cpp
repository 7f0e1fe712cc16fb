#include "sim/server.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void queue_bytes(OutputQueue& queue, std::string_view bytes, int64_t now) {
  if (!output_pending(queue)) {
    clear_output(queue);
    queue.next_due = now;
  }
  queue.bytes.append(bytes);
}

bool output_pending(const OutputQueue& queue) { return queue.sent < queue.bytes.size(); }

int64_t output_wait_ns(const OutputQueue& queue, int64_t now) {
  return queue.character_ns == 0 ? 0 : std::max<int64_t>(0, queue.next_due - now);
}

bool write_due_output(OutputQueue& queue, int fd, int64_t now) {
  std::size_t left = queue.bytes.size() - queue.sent;
  std::size_t due = left;
  if (queue.character_ns > 0) {
    // Every byte whose time has come; after a late wake-up several go at
    // once, so the average rate stays the line's own.
    int64_t behind = now - queue.next_due;
    if (behind < 0) return true;
    due = std::min<std::size_t>(left, static_cast<std::size_t>(behind / queue.character_ns) + 1);
  }
  ssize_t n = write(fd, queue.bytes.data() + queue.sent, due);
  if (n < 0) return errno == EAGAIN || errno == EINTR;
  queue.sent += static_cast<std::size_t>(n);
  queue.next_due += static_cast<int64_t>(n) * queue.character_ns;
  if (!output_pending(queue)) clear_output(queue);
  return true;
}

void clear_output(OutputQueue& queue) {
  queue.bytes.clear();
  queue.sent = 0;
}
