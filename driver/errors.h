// Error codes and the fatal exit shared by the five command-line tools.
#pragma once
#include <cstdint>
#include <string_view>

// The code is the key of the message and the exit status (its low 8 bits).
enum ErrorCode : int16_t {
  E_USER_ABORT = 0,  // ESC while plotting; prints the detail alone
  E_OUTPUT_OPEN = -10,
  E_PREAMBLE_NEVER_ENDS = -11,
  E_OUTPUT_WRITE = -12,
  E_INVALID_CHARACTER = -13,
  E_PREMATURE_END = -15,
  E_INPUT_OPEN = -17,
  E_NOT_WAVEFORM = -19,
  E_OUT_OF_MEMORY = -20,
  E_NO_CHANNEL = -21,
  E_SESSION_RATE = -22,      // a time base that gives no whole sample rate
  E_SESSION_MISMATCH = -23,  // waveforms of differing rates or lengths for one session
  E_MISSING_INPUT = -30,
  E_MISSING_OUTPUT = -31,
  E_TOO_MANY_PARAMETERS = -32,
  E_INVALID_OPTION = -34,
  E_INVALID_LOCATION = -35,
  E_ILLEGAL_COMMAND = -40,
  E_SETUP_ENTRY_SHORT = -43,
  E_SERIAL_NOT_READY = -44,
  E_SERIAL_TIMEOUT = -45,
  E_PARALLEL_ERROR = -46,
  E_PARALLEL_TIMEOUT = -47,
  E_PRINTER_OFF_LINE = -48,
  E_PRINTER_NO_PAPER = -49,
  E_CONNECTION_LOST = -50,
  E_NO_INSTRUMENT = -51,
  E_HANDSHAKE = -52,
  E_NO_RESPONSE = -53,
  E_GARBLED = -54,
  E_INCOMPLETE_REPLY = -55,
  E_SCOPE_ERROR = -56,
  E_PLOTTER_SETUP = -57,
  E_PORT_NOT_PRESENT = -58,
  E_PRINTER_SETUP = -59,
  E_GRAPHICS = -60,
};

// Prints the message of code with detail in place of its "%s" (for
// E_INVALID_OPTION the first command-line argument instead), the usage line
// where the code asks for it, and ends the program with the code as status.
[[noreturn]] void fatal_error(int16_t code, const char* detail);
// The same with lines that explain the error written on the error stream
// after the message and the usage line.
[[noreturn]] void fatal_error_with_lines(int16_t code, const char* detail, std::string_view lines);

// The same for a file's error: the detail is "PATH: reason", and lines
// that explain it follow.
[[noreturn]] void fatal_file_error(int16_t code, const char* path, const char* reason, std::string_view lines = "");
