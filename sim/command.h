// Commands as the instrument hears them: bytes collected up to the ";" that
// ends each command, then told apart; and the locations they name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Longest command kept; a longer one is still read to its ";" but its
// excess is dropped and it counts as unknown.
constexpr std::size_t MAX_COMMAND = 16384;

// The places a curve can come from: the two live channels and the four
// reference memories.
enum Location : int { LOC_CH1, LOC_CH2, LOC_REF1, LOC_REF2, LOC_REF3, LOC_REF4, LOC_COUNT };

constexpr int LOC_NONE = -1;
constexpr int REF_COUNT = LOC_REF4 - LOC_REF1 + 1;

inline bool is_reference(int loc) { return loc >= LOC_REF1 && loc <= LOC_REF4; }
inline int ref_index(int loc) { return loc - LOC_REF1; }

// "CH1" ... "REF4"; "?" for anything else.
const char* location_name(int loc);
// The location of a name (case-insensitive), or LOC_NONE.
int location_from_name(std::string_view name);

constexpr uint8_t XON = 0x11;
constexpr uint8_t XOFF = 0x13;
constexpr uint8_t COMMAND_END = ';';

enum class CommandKind {
  Ready,    // ";" alone (or after flow-control bytes and blanks): are you there?
  Query,    // "CURV? <location>;"
  Store,    // "CURV REFn:<curve data>;"
  Unknown,  // anything else, stores to a live channel included
};

struct Command {
  CommandKind kind = CommandKind::Unknown;
  int location = LOC_NONE;  // when the name is not a location
  std::string data;         // Store: everything after the ":"
};

// The text of one command without its ";".
Command parse_command(std::string_view text);

// Collects the bytes of one command. XON, XOFF and NUL are flow control and
// line noise, not part of any command.
struct CommandAssembler {
  std::string text;
  std::size_t received = 0;  // characters of the current command so far, ";" included
  bool overflowed = false;
};

// Takes one received byte; true when it ended a command, whose text is then
// in `assembler.text` until the next call of `start_command`.
bool feed_command_byte(CommandAssembler& assembler, uint8_t byte);
void start_command(CommandAssembler& assembler);
