// The message table and the fatal exit.
#include "driver/errors.h"

#include <array>
#include <cstdio>
#include <string>

#include "driver/tool.h"
#include "platform/process.h"

namespace {

struct ErrorMessage {
  int16_t code;
  const char* format;  // one "%s" at most: the detail text
  bool usage;          // the tool's usage line follows
};

constexpr std::array<ErrorMessage, 36> ERROR_MESSAGES = {{
    {E_USER_ABORT, "%s\n", false},
    {E_OUTPUT_OPEN, "Cannot open output file: %s\n", false},
    {E_PREAMBLE_NEVER_ENDS, "Error in input - Preamble never ends", false},
    {E_OUTPUT_WRITE, "Cannot write output file: %s\n", false},
    {E_INVALID_CHARACTER, "Invalid character in input: %s\n", false},
    {E_PREMATURE_END, "Premature end of input\n", false},
    {E_INPUT_OPEN, "Cannot open input file: %s\n", false},
    {E_NOT_WAVEFORM, "Input file not waveform data\n", false},
    {E_OUT_OF_MEMORY, "Out of memory\n", false},
    {E_NO_CHANNEL, "Can't determine orig. acquisition channel\n", false},
    {E_SESSION_RATE, "No whole sample rate for a session: %s\n", false},
    {E_SESSION_MISMATCH, "Waveforms differ for one session: %s\n", false},
    {E_MISSING_INPUT, "Missing input file\n", true},
    {E_MISSING_OUTPUT, "Missing output file\n", true},
    {E_TOO_MANY_PARAMETERS, "Too many parameters\n", true},
    {E_INVALID_OPTION, "Invalid option: %s\n", true},
    {E_INVALID_LOCATION, "Invalid waveform location: %s\n", true},
    {E_ILLEGAL_COMMAND, "Illegal command: %s\n", true},
    {E_SETUP_ENTRY_SHORT, "Not enough parameters in setup file entry %s\n", false},
    {E_SERIAL_NOT_READY, "Serial port not ready; check connection: %s\n", false},
    {E_SERIAL_TIMEOUT, "Serial port timeout; check connection %s\n", false},
    {E_PARALLEL_ERROR, "Parallel port error; check connection %s\n", false},
    {E_PARALLEL_TIMEOUT, "Parallel port timeout; check conneciton %s\n", false},
    {E_PRINTER_OFF_LINE, "Printer off line %s\n", false},
    {E_PRINTER_NO_PAPER, "Printer out of paper %s\n", false},
    {E_CONNECTION_LOST, "Connection to instrument lost\n", false},
    {E_NO_INSTRUMENT, "Can't find instrument\n", false},
    {E_HANDSHAKE, "Comm port handshake error; check connection\n", false},
    {E_NO_RESPONSE, "No response from instrument\n", false},
    {E_GARBLED, "Garbled data; check baud rates\n", false},
    {E_INCOMPLETE_REPLY, "Incomplete reply from instrument\n", false},
    {E_SCOPE_ERROR, "Scope error: %s\n", false},
    {E_PLOTTER_SETUP, "Missing or illegal plotter setup; Run setup utility. %s\n", false},
    // pushwave's detail ("PUSHWAVE: " and the port value) completes the
    // sentence.
    {E_PORT_NOT_PRESENT, "Comm port not available; check setup entry %s\n", false},
    {E_PRINTER_SETUP, "Missing or illegal printer setup; Run setup utility. %s\n", false},
    {E_GRAPHICS, "Graphics error: %s\n", false},
}};

std::string format_message(const char* format, const char* detail);

// Messages about what an input file holds: a line that names the file
// follows, so that among several inputs the user knows which one it was.
constexpr std::array<int16_t, 5> INPUT_CONTENT_CODES = {E_NOT_WAVEFORM, E_PREMATURE_END, E_INVALID_CHARACTER,
                                                        E_PREAMBLE_NEVER_ENDS, E_NO_CHANNEL};
constexpr const char* INPUT_NAME_LINE = "Input file: %s\n";

bool is_about_input_content(int16_t code) {
  for (int16_t c : INPUT_CONTENT_CODES)
    if (c == code) return true;
  return false;
}

// After the message as it always stands; one that has no line end of its
// own is given one first, so that the name stands on a line of its own.
void name_input_after(const std::string& message) {
  const char* path = input_being_read();
  if (path[0] == '\0') return;
  if (!message.empty() && message.back() != '\n') plat::err_write("\n");
  plat::err_write(format_message(INPUT_NAME_LINE, path));
}

const ErrorMessage* find_message(int16_t code) {
  for (const auto& m : ERROR_MESSAGES)
    if (m.code == code) return &m;
  return nullptr;
}

// The message with the detail in place of its "%s"; the detail may be as
// long as a whole reply, so the text is built without a fixed limit.
std::string format_message(const char* format, const char* detail) {
  std::string text;
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      text += detail;
      ++p;
    } else {
      text += *p;
    }
  }
  return text;
}

}  // namespace

void fatal_error(int16_t code, const char* detail) { fatal_error_with_lines(code, detail, ""); }

void fatal_error_with_lines(int16_t code, const char* detail, std::string_view lines) {
  const ToolDescriptor* tool = running_tool();
  // No tool of the suite works in graphics mode, so there is none to leave.
  if (const ErrorMessage* m = find_message(code)) {
    const char* shown = code == E_INVALID_OPTION ? first_argument() : detail;
    const std::string message = format_message(m->format, shown ? shown : "");
    plat::err_write(message);
    if (is_about_input_content(code)) name_input_after(message);
    if (m->usage && tool) print_usage(*tool);
  }
  if (!lines.empty()) plat::err_write(lines);
  plat::exit_process(code);
}

void fatal_file_error(int16_t code, const char* path, const char* reason, std::string_view lines) {
  std::string detail = std::string(path) + ": " + reason;
  fatal_error_with_lines(code, detail.c_str(), lines);
}
