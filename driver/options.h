// A tool's option letters: one table a tool, from which the driver parses
// the option argument, --help lists the options, and the tool's code takes
// the bits it reads. Every bit of the option word reaches every hook; the
// table says who acts on each.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Who acts on a letter's bit.
enum class OptionReader : uint8_t {
  tool,    // the tool's own hooks
  driver,  // the driver: one of the OPT_ bits below
  link,    // the instrument link, for the transfer tools
};

struct OptionLetter {
  char letter;
  uint16_t bit;
  OptionReader reader = OptionReader::tool;
  std::string_view help = {};  // its entry in --help's option list, whole lines
};
constexpr std::size_t MAX_OPTION_LETTERS = 8;
using OptionTable = std::array<OptionLetter, MAX_OPTION_LETTERS>;  // ends at letter 0

// The bits the driver itself acts on. A tool gives a letter one of them only
// for the driver's meaning of it; its other letters take other bits.
constexpr uint16_t OPT_INVALID = 0x8000;          // a letter the tool does not know
constexpr uint16_t OPT_EACH_INPUT = 0x0080;       // one output per input
constexpr uint16_t OPT_TITLE = 0x0020;            // a title argument
constexpr uint16_t OPT_CALL_OUTPUT_END = 0x0100;  // on_output_end for every output

constexpr bool is_driver_bit(uint16_t bit) {
  return bit == OPT_EACH_INPUT || bit == OPT_TITLE || bit == OPT_CALL_OUTPUT_END;
}

// The bit of one of the table's letters; 0 for a letter it does not have.
constexpr uint16_t letter_bit(const OptionTable& table, char letter) {
  for (const OptionLetter& option : table)
    if (option.letter != '\0' && option.letter == letter) return option.bit;
  return 0;
}

// The same for the tool's own code: a letter the tool does not have does not
// compile.
consteval uint16_t option_bit(const OptionTable& table, char letter) {
  if (letter_bit(table, letter) == 0) throw "not an option letter of this tool";
  return letter_bit(table, letter);
}

// True when every letter has one bit of its own, none is OPT_INVALID, and a
// driver bit is the bit of a letter the driver reads and of no other.
consteval bool letters_have_bits_of_their_own(const OptionTable& table) {
  uint16_t seen = 0;
  for (const OptionLetter& option : table) {
    if (option.letter == '\0') continue;
    const uint16_t bit = option.bit;
    if (bit == 0 || (bit & (bit - 1)) != 0 || (bit & seen) || bit == OPT_INVALID) return false;
    if (is_driver_bit(bit) != (option.reader == OptionReader::driver)) return false;
    seen = static_cast<uint16_t>(seen | bit);
  }
  return true;
}

// True when the heading of the option list names every letter of the table
// between "(-" and ")", in the table's order.
consteval bool heading_names_every_letter(const OptionTable& table, std::string_view heading) {
  std::size_t at = heading.find("(-");
  if (at == std::string_view::npos) return false;
  at += 2;
  for (const OptionLetter& option : table) {
    if (option.letter == '\0') continue;
    if (at >= heading.size() || heading[at] != option.letter) return false;
    ++at;
  }
  return at < heading.size() && heading[at] == ')';
}
