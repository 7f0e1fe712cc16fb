// The instrument's side of the conversation: what it holds and what it
// answers to each command.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "sim/command.h"
#include "sim/curve.h"
#include "sim/faults.h"
#include "sim/panel.h"
#include "sim/rng.h"

// Longest curve data a reference memory takes (the largest curve the
// simulator itself can make); a longer store is refused.
constexpr std::size_t MAX_STORED_DATA = CURVE_DATA_LIMIT;

// The curve data after "CURV REFn:", without the ";"; empty: no waveform.
using RefMemories = std::array<std::string, REF_COUNT>;

struct Instrument {
  RefMemories memories;
  int samples;         // per live acquisition
  uint32_t frame = 0;  // live acquisitions so far; the traces drift with it
  Rng rng;
  FaultOptions faults;
  FrontPanel panel;
};

// Reply parts are cut to this many characters of samples, so faults that go
// between parts also fall inside long curves.
constexpr std::size_t SAMPLE_CHARS_PER_PART = 64;

// The reply to `command` (kind None: say nothing). A store fills the memory.
Reply answer_command(Instrument& instrument, const Command& command);

// The error reports, each beginning with "STA".
std::string empty_memory_report(int location);
std::string query_failed_report();
std::string bad_location_report();
