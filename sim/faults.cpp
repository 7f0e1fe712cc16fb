#include "sim/faults.h"

#include <string_view>

namespace {

constexpr std::string_view LOWER_CASE_NOISE = "qxzjkw";
// Bit 7 set, and none of them a NUL, XON or XOFF once bit 7 is stripped
// (0x80 would be dropped like a NUL instead of counting as invalid).
constexpr std::string_view HIGH_BIT_NOISE = "\xC1\xE9\xB5\xFE\xA3\x8D";

char cycle(std::string_view noise, std::size_t n) { return noise[n % noise.size()]; }

// Characters of an answer that go out before it breaks off; 0: all of them.
std::size_t answer_limit(const FaultOptions& faults) {
  int limit = faults.vanish_after > 0 ? faults.vanish_after : faults.cut_after;
  return limit > 0 ? static_cast<std::size_t>(limit) : 0;
}

}  // namespace

std::string render_reply(const Reply& reply, const FaultOptions& faults) {
  bool lower = reply.kind == ReplyKind::Answer ? faults.lowercase : faults.lowercase_ready;
  bool high = reply.kind == ReplyKind::Answer && faults.highbit;
  std::string bytes;
  for (std::size_t i = 0; i < reply.parts.size(); ++i) {
    bytes += reply.parts[i];
    if (i + 1 == reply.parts.size()) break;
    if (lower) bytes += cycle(LOWER_CASE_NOISE, i);
    if (high) bytes += cycle(HIGH_BIT_NOISE, i);
    if (faults.crlf) bytes += "\r\n";
    if (faults.nul) bytes.push_back('\0');
  }
  std::size_t limit = answer_limit(faults);
  if (reply.kind == ReplyKind::Answer && limit > 0 && bytes.size() > limit) bytes.resize(limit);
  return bytes;
}

bool leaves_after(const Reply& reply, const FaultOptions& faults) {
  return reply.kind == ReplyKind::Answer && faults.vanish_after > 0;
}
