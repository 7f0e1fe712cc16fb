// The text the writers put into a plot file: pieces formatted as printf
// would, through a buffer of fixed size, and texts as XML character data.
#include "convert/plotwave/plot_writer.h"

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace {

// The lead bytes of the multi-byte UTF-8 sequences, each with the length of
// its sequence and the range its second byte must lie in (which rules out
// overlong forms, surrogates and code points above U+10FFFF); every later
// byte is a continuation byte.
struct LeadBytes {
  uint8_t first, last;
  std::size_t length;
  uint8_t second_low, second_high;
};
constexpr std::array<LeadBytes, 8> LEADS = {{{0xC2, 0xDF, 2, 0x80, 0xBF},
                                             {0xE0, 0xE0, 3, 0xA0, 0xBF},
                                             {0xE1, 0xEC, 3, 0x80, 0xBF},
                                             {0xED, 0xED, 3, 0x80, 0x9F},
                                             {0xEE, 0xEF, 3, 0x80, 0xBF},
                                             {0xF0, 0xF0, 4, 0x90, 0xBF},
                                             {0xF1, 0xF3, 4, 0x80, 0xBF},
                                             {0xF4, 0xF4, 4, 0x80, 0x8F}}};
constexpr uint8_t CONTINUATION_LOW = 0x80;
constexpr uint8_t CONTINUATION_HIGH = 0xBF;

constexpr uint8_t FIRST_PRINTABLE = 0x20;
constexpr uint8_t DELETE = 0x7F;

uint8_t byte_at(std::string_view text, std::size_t i) { return static_cast<uint8_t>(text[i]); }

// Length of the well-formed multi-byte sequence at text[at]; 0 when there is
// none.
std::size_t sequence_length(std::string_view text, std::size_t at) {
  for (const LeadBytes& lead : LEADS) {
    const uint8_t b = byte_at(text, at);
    if (b < lead.first || b > lead.last) continue;
    if (at + lead.length > text.size()) return 0;
    const uint8_t second = byte_at(text, at + 1);
    if (second < lead.second_low || second > lead.second_high) return 0;
    for (std::size_t i = 2; i < lead.length; ++i) {
      const uint8_t next = byte_at(text, at + i);
      if (next < CONTINUATION_LOW || next > CONTINUATION_HIGH) return 0;
    }
    return lead.length;
  }
  return 0;
}

// The control characters U+0080 to U+009F, and U+FFFE and U+FFFF, which are
// no characters at all.
bool is_unwanted(std::string_view sequence) {
  if (sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF") return true;
  return sequence.size() == 2 && byte_at(sequence, 0) == 0xC2 && byte_at(sequence, 1) < 0xA0;
}

const char* entity(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&apos;";
    default:
      return nullptr;
  }
}

}  // namespace

void write_xml_text(plat::TextFile* out, std::string_view text) {
  std::size_t kept = 0;  // start of the run of bytes written as they are
  std::size_t i = 0;
  auto write_run = [&] { plat::text_write(out, text.substr(kept, i - kept)); };
  while (i < text.size()) {
    const uint8_t b = byte_at(text, i);
    if (b >= FIRST_PRINTABLE && b < DELETE) {
      if (const char* name = entity(text[i])) {
        write_run();
        plat::text_write(out, name);
        kept = ++i;
        continue;
      }
      ++i;
      continue;
    }
    const std::size_t length = b > DELETE ? sequence_length(text, i) : 0;
    if (length != 0 && !is_unwanted(text.substr(i, length))) {
      i += length;
      continue;
    }
    write_run();
    kept = ++i;  // dropped
  }
  write_run();
}

void write_formatted(plat::TextFile* out, const char* format, ...) {
  char line[FORMATTED_PIECE_SIZE];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  std::size_t length = static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1;
  plat::text_write(out, std::string_view(line, length));
}
