#include "sim/command.h"

#include <array>
#include <cctype>

namespace {

constexpr std::array<const char*, LOC_COUNT> LOCATION_NAMES = {"CH1", "CH2", "REF1", "REF2", "REF3", "REF4"};

constexpr std::string_view BLANKS = " \t\r\n\f";

std::string_view trim(std::string_view s) {
  std::size_t first = s.find_first_not_of(BLANKS);
  if (first == std::string_view::npos) return {};
  std::size_t last = s.find_last_not_of(BLANKS);
  return s.substr(first, last - first + 1);
}

// True when `s` begins with `word` (case-insensitive); `rest` is what follows.
bool starts_with_word(std::string_view s, std::string_view word, std::string_view& rest) {
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[i])) != static_cast<unsigned char>(word[i])) return false;
  rest = s.substr(word.size());
  return true;
}

// True when `name` is `word` (case-insensitive).
bool same_name(std::string_view name, std::string_view word) {
  std::string_view rest;
  return name.size() == word.size() && starts_with_word(name, word, rest);
}

// The header of the curve commands, short or long form.
bool curve_header(std::string_view s, bool query, std::string_view& rest) {
  if (query) return starts_with_word(s, "CURVE?", rest) || starts_with_word(s, "CURV?", rest);
  return starts_with_word(s, "CURVE ", rest) || starts_with_word(s, "CURV ", rest);
}

}  // namespace

Command parse_command(std::string_view text) {
  Command command;
  text = trim(text);
  std::string_view rest;
  if (text.empty()) {
    command.kind = CommandKind::Ready;
  } else if (curve_header(text, true, rest)) {
    command.kind = CommandKind::Query;
    command.location = location_from_name(trim(rest));
  } else if (curve_header(text, false, rest)) {
    std::size_t colon = rest.find(':');
    if (colon != std::string_view::npos) {
      command.location = location_from_name(trim(rest.substr(0, colon)));
      if (is_reference(command.location)) {
        command.kind = CommandKind::Store;
        command.data.assign(rest.substr(colon + 1));
      }
    }
  }
  return command;
}

bool feed_command_byte(CommandAssembler& assembler, uint8_t byte) {
  if (byte == XON || byte == XOFF || byte == 0) return false;
  ++assembler.received;
  if (byte == COMMAND_END) return true;
  if (assembler.text.size() < MAX_COMMAND)
    assembler.text.push_back(static_cast<char>(byte));
  else
    assembler.overflowed = true;
  return false;
}

void start_command(CommandAssembler& assembler) {
  assembler.text.clear();
  assembler.received = 0;
  assembler.overflowed = false;
}

const char* location_name(int loc) { return loc >= 0 && loc < LOC_COUNT ? LOCATION_NAMES[loc] : "?"; }

int location_from_name(std::string_view name) {
  for (int loc = 0; loc < LOC_COUNT; ++loc)
    if (same_name(name, LOCATION_NAMES[loc])) return loc;
  return LOC_NONE;
}
