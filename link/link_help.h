// What the transfer programs' command line and --help say of the link: its
// option letters, with the bits the link reads, the environment it reads and
// the statuses it ends a run with.
#pragma once
#include <string_view>

#include "driver/options.h"

inline constexpr OptionTable LINK_OPTION_LETTERS = {{
    {'d', 0x0400, OptionReader::link, "  -d  warn when the instrument sent characters that the link drops\n"},
    {'m', 0x0040, OptionReader::link, "  -m  leave DTR up instead of dropping it for 1 ms before a port is opened\n"},
}};
static_assert(letters_have_bits_of_their_own(LINK_OPTION_LETTERS));

constexpr uint16_t OPT_INVALID_WARNING = option_bit(LINK_OPTION_LETTERS, 'd');  // warn of dropped characters
constexpr uint16_t OPT_KEEP_DTR = option_bit(LINK_OPTION_LETTERS, 'm');         // no DTR drop at the open

inline constexpr std::string_view LINK_OPTION_HEADING = "Options, in one group as the first argument (-dm):\n";
static_assert(heading_names_every_letter(LINK_OPTION_LETTERS, LINK_OPTION_HEADING));

// True when a tool's table holds the link's letters with the link's bits,
// and no other letter the link reads.
consteval bool takes_link_letters(const OptionTable& table) {
  for (const OptionLetter& option : LINK_OPTION_LETTERS)
    if (option.letter != '\0' && letter_bit(table, option.letter) != option.bit) return false;
  for (const OptionLetter& option : table)
    if (option.reader == OptionReader::link && letter_bit(LINK_OPTION_LETTERS, option.letter) != option.bit)
      return false;
  return true;
}

inline constexpr std::string_view LINK_ENVIRONMENT =
    "Environment: UTILSET; UTILCOM1 to UTILCOM4 (the devices of COM1 to COM4;\n"
    "  unset: a UTILCOMn= line of the settings file, else the next of ttyS*,\n"
    "  ttyUSB*, ttyACM* found; empty: no port); UTILTRACE (a file that a trace\n"
    "  of the line is appended to).\n";

inline constexpr std::string_view LINK_STATUSES =
    "  202 garbled data, 203 no response, 204 handshake error, 205 can't find\n"
    "      instrument, 206 connection lost\n";
