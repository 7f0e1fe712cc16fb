#include "sim/instrument.h"

#include <string_view>

namespace {

constexpr const char* READY_TEXT = "READY";
constexpr const char* NOT_READY_TEXT = "BUSY";
constexpr const char* END = ";";

Reply reply_of(ReplyKind kind, std::string text) { return Reply{kind, {std::move(text), END}}; }

void add_sample_parts(Reply& reply, std::string_view samples) {
  for (std::size_t at = 0; at < samples.size(); at += SAMPLE_CHARS_PER_PART)
    reply.parts.emplace_back(samples.substr(at, SAMPLE_CHARS_PER_PART));
}

std::string preamble(int location) { return std::string("CURV ") + location_name(location) + ":"; }

Reply live_curve(Instrument& instrument, int location) {
  int channel = location == LOC_CH1 ? 1 : 2;
  CurveText text =
      curve_text(acquire_live(instrument.panel, channel, instrument.samples, instrument.frame++, instrument.rng));
  Reply reply{ReplyKind::Answer, {preamble(location), text.settings, text.header, text.count}};
  add_sample_parts(reply, text.samples);
  reply.parts.push_back(text.trailer);
  reply.parts.push_back(END);
  return reply;
}

Reply stored_curve(const Instrument& instrument, int location) {
  const std::string& data = instrument.memories[ref_index(location)];
  if (data.empty()) return reply_of(ReplyKind::Answer, empty_memory_report(location));
  Reply reply{ReplyKind::Answer, {preamble(location)}};
  add_sample_parts(reply, data);
  reply.parts.push_back(END);
  return reply;
}

Reply answer_query(Instrument& instrument, int location) {
  if (instrument.faults.silent_query) return {};
  if (instrument.faults.error_reply) return reply_of(ReplyKind::Answer, query_failed_report());
  if (location == LOC_NONE) return reply_of(ReplyKind::Answer, bad_location_report());
  if (is_reference(location)) return stored_curve(instrument, location);
  return live_curve(instrument, location);
}

}  // namespace

std::string empty_memory_report(int location) { return std::string("STA ERR 2,") + location_name(location) + " EMPTY"; }
std::string query_failed_report() { return "STA ERR 7,NO ACQUISITION"; }
std::string bad_location_report() { return "STA ERR 1,BAD LOCATION"; }

Reply answer_command(Instrument& instrument, const Command& command) {
  if (instrument.faults.mute) return {};
  switch (command.kind) {
    case CommandKind::Ready:
      return reply_of(ReplyKind::Handshake, instrument.faults.no_ready ? NOT_READY_TEXT : READY_TEXT);
    case CommandKind::Query:
      return answer_query(instrument, command.location);
    case CommandKind::Store:
      if (command.data.size() <= MAX_STORED_DATA) instrument.memories[ref_index(command.location)] = command.data;
      return {};
    case CommandKind::Unknown:
      break;
  }
  // Silence, not an error report: a line left echoing would otherwise send
  // every reply back as a new command, without end.
  return {};
}
