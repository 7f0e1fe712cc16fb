// The tool descriptor: everything the shared driver needs to know about one
// command-line tool, and the driver itself.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "common/waveform.h"
#include "platform/files.h"

// Tool flags.
constexpr uint16_t TOOL_WRITES_OUTPUT = 0x0001;
constexpr uint16_t TOOL_HAS_START = 0x0002;  // on_start; title with OPT_TITLE
constexpr uint16_t TOOL_GRAPHICS = 0x0004;
constexpr uint16_t TOOL_READS_INPUT = 0x0008;
constexpr uint16_t TOOL_ANY_LOCATION = 0x0010;  // CH1, CH2, REF1 to REF4
constexpr uint16_t TOOL_REF_LOCATION = 0x0020;  // REF1 to REF4
constexpr uint16_t TOOL_APPEND_OUTPUT = 0x0200;
constexpr uint16_t TOOL_ONE_PER_INPUT = 0x0400;  // set by the driver only
constexpr uint16_t TOOL_HAS_OUTPUT_END = 0x1000;

// Option bits the driver itself looks at.
constexpr uint16_t OPT_INVALID = 0x8000;
constexpr uint16_t OPT_EACH_INPUT = 0x0080;  // -a: one output per input
constexpr uint16_t OPT_TITLE = 0x0020;       // -t: title argument
constexpr uint16_t OPT_OUTPUT_END = 0x0100;  // -p: on_output_end

enum class UsageStream { error, output };

struct OptionLetter {
  char letter;
  uint16_t bit;
};
constexpr std::size_t MAX_OPTION_LETTERS = 8;

using ProcessFile = void (*)(WaveSettings& settings, WaveRecord& record, plat::TextFile* in,
                             plat::TextFile* out, uint16_t options, const char* location, int index);

struct ToolDescriptor {
  std::string_view banner;
  std::string_view usage;
  UsageStream usage_stream;
  uint16_t flags;
  int max_input_args;
  int max_files;
  std::string_view default_extension;
  std::array<OptionLetter, MAX_OPTION_LETTERS> option_letters;  // ends at letter 0
  // Hooks; a tool names only those it has, the others do nothing.
  void (*on_start)() = nullptr;
  void (*on_graphics_open)() = nullptr;
  void (*on_graphics_close)() = nullptr;
  void (*on_output_begin)(plat::TextFile* out, uint16_t options, const char* title) = nullptr;
  ProcessFile process_file = nullptr;
  void (*on_output_end)(plat::TextFile* out) = nullptr;
};

// Runs the tool over the command line and ends the program.
[[noreturn]] void run_tool(const ToolDescriptor& tool, int argc, char** argv);

// The running tool and its first argument, for fatal_error.
const ToolDescriptor* running_tool();
const char* first_argument();

void print_banner(const ToolDescriptor& tool);
void print_usage(const ToolDescriptor& tool);
uint16_t parse_options(const ToolDescriptor& tool, const char* arg);

// Location names, in the order the driver matches them.
constexpr std::array<const char*, 6> LOCATION_NAMES = {"CH1", "CH2", "REF1", "REF2", "REF3", "REF4"};
