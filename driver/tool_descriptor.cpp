// The answers every tool gives the same way: banner, usage line, options.
#include "driver/tool.h"
#include "platform/streams.h"

void print_banner(const ToolDescriptor& tool) { plat::out_write(tool.banner); }

void print_usage(const ToolDescriptor& tool) {
  if (tool.usage_stream == UsageStream::error)
    plat::err_write(tool.usage);
  else
    plat::out_write(tool.usage);
}

uint16_t parse_options(const ToolDescriptor& tool, const char* arg) {
  if (arg[0] != '-') return 0;
  uint16_t word = 0;
  for (const char* p = arg + 1; *p; ++p) {
    const uint16_t bit = letter_bit(tool, *p);
    // An unknown letter throws away what was found so far; later letters
    // add their bits again, but the invalid bit stays.
    if (bit == 0)
      word = OPT_INVALID;
    else
      word = static_cast<uint16_t>(word | bit);
  }
  return word;
}
