#include "sim/options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "sim/panel.h"

const char* const HELP_TEXT =
    "Usage: q57sim [options]\n"
    "Plays a Q57 Series instrument on a pseudo-terminal. The first line printed on\n"
    "the standard output is the device path of the terminal's far end; open it as\n"
    "the instrument's serial port: UTILCOM1=PATH pullwave CH1 trace. Runs until\n"
    "SIGTERM, SIGINT or SIGHUP. Reads no settings file and no environment variable.\n"
    "\n"
    "Line:\n"
    "  --baud N          the instrument's rate: 300, 1200, 2400 or 9600 (default\n"
    "                    9600); at any other line speed every reply is garbage\n"
    "  --paced           send at the line's pace (10 bits per character)\n"
    "  --link PATH       make PATH a symbolic link to the far end (removed at exit)\n"
    "  --device PATH     serve on the serial device PATH (the far end of a\n"
    "                    null-modem cable, a USB gadget's port) instead of a\n"
    "                    pseudo-terminal; the first line printed is then PATH\n"
    "Waveforms:\n"
    "  --samples N       samples per live curve (0 to 4096, default 1024)\n"
    "  --ref1 FILE ... --ref4 FILE\n"
    "                    preload a reference memory from a waveform file\n"
    "  --seed N          seed of the noise and the garbage (default 1)\n"
    "Front panel (by default CH1 a sine at 1V, CH2 a square wave at 2V, both DC;\n"
    "1ms; trigger NORM on the channel queried, +, MID; acquisition NORM):\n"
    "  --ch1-volts V ... --ch2-volts V\n"
    "                    volts per division, by name or number: 5mV to 500V\n"
    "  --ch1-coupling C ... --ch2-coupling C\n"
    "                    DC, AC, GND (the centre line, whatever the shape) or OFF\n"
    "  --ch1-invert I ... --ch2-invert I\n"
    "                    ON: the trace upside down; OFF (the default)\n"
    "  --ch1-shape S ... --ch2-shape S\n"
    "                    sine, square, triangle or noise\n"
    "  --ch1-freq HZ ... --ch2-freq HZ\n"
    "                    the shape's frequency (0, the default: two periods on\n"
    "                    the screen at any time base)\n"
    "  --time-div T      time per division, by name or number: 50ns to 20s\n"
    "  --trigger-mode M  NORM, AUTOLVL, AUTOBL or SSEQ\n"
    "  --trigger-source S\n"
    "                    VERT, CH1, CH2 or EXT (default: the channel queried)\n"
    "  --trigger-slope S\n"
    "                    + or -\n"
    "  --trigger-position P\n"
    "                    POST, MID or PRE\n"
    "  --acquisition M   NORM, ENV, AVG or CONTENV\n"
    "Faults:\n"
    "  --xoff-after N    send XOFF after N characters of a command ...\n"
    "  --xoff-ms M       ... and XON M milliseconds later (default 200)\n"
    "  --lowercase       lower-case letters between the parts of query answers\n"
    "  --lowercase-ready lower-case letters in the READY reply too\n"
    "  --highbit         bytes with bit 7 set between the parts of query answers\n"
    "  --crlf            CR LF between reply parts\n"
    "  --nul             NUL bytes between reply parts\n"
    "  --silent-query    answer READY, but nothing to CURV? queries\n"
    "  --error-reply     answer every CURV? query with an STA error report\n"
    "  --no-ready        answer the handshake with BUSY instead of READY\n"
    "  --mute            never answer anything\n"
    "  --cut-after N     break off every answer to a query after N characters, and\n"
    "                    stay on the line\n"
    "  --vanish-after N  break off the answer to a query after N characters, then\n"
    "                    leave the line for good: close it once the far end has read\n"
    "                    them, and end\n"
    "  --vanish-receiving N\n"
    "                    leave the line for good once N characters of one command\n"
    "                    have come in, and end\n"
    "Tests:\n"
    "  --log FILE        append every byte received, exactly as received\n"
    "  --verbose         tell each command and reply on the error stream\n"
    "  --help, -h        this text\n"
    "  --version         the version line (as the only argument)\n"
    "\n"
    "Exit status: 0 stopped by a signal, also after --help and --version; 1 it\n"
    "could not start (the terminal, the device, the link or the log) or the line\n"
    "failed; 2 a bad option, or a --ref1 to --ref4 file that cannot be used.\n"
    "\n"
    "See q57sim(1).\n";

namespace {

struct Flag {
  std::string_view name;
  bool FaultOptions::*field;
};

constexpr Flag FAULT_FLAGS[] = {
    {"--lowercase", &FaultOptions::lowercase},
    {"--lowercase-ready", &FaultOptions::lowercase_ready},
    {"--highbit", &FaultOptions::highbit},
    {"--crlf", &FaultOptions::crlf},
    {"--nul", &FaultOptions::nul},
    {"--silent-query", &FaultOptions::silent_query},
    {"--error-reply", &FaultOptions::error_reply},
    {"--no-ready", &FaultOptions::no_ready},
    {"--mute", &FaultOptions::mute},
};

bool parse_number(std::string_view text, long low, long high, long& value) {
  std::string copy(text);
  char* end = nullptr;
  errno = 0;
  value = std::strtol(copy.c_str(), &end, 10);
  return !copy.empty() && errno == 0 && *end == '\0' && value >= low && value <= high;
}

// Options that take a value: "--name VALUE" or "--name=VALUE".
bool take_value(std::string_view arg, std::string_view name, int argc, const char* const* argv, int& i,
                std::string_view& value, bool& missing) {
  if (arg == name) {
    if (i + 1 >= argc) return missing = true, true;
    value = argv[++i];
    return true;
  }
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

bool set_flag(std::string_view arg, FaultOptions& faults) {
  for (const Flag& flag : FAULT_FLAGS)
    if (arg == flag.name) return faults.*(flag.field) = true, true;
  return false;
}

constexpr long MAX_XOFF_MS = 600000;
constexpr long MAX_CHARACTER_COUNT = 1000000;  // characters into a command or a reply
constexpr long MAX_SEED = 0x7FFFFFFF;

// Takes the value of the option `name`; "" when it is not a value option.
std::string apply_value(std::string_view name, std::string_view value, SimOptions& options) {
  long number = 0;
  if (name == "--baud") {
    if (!parse_number(value, 0, 1000000, number) || !is_instrument_baud(static_cast<int>(number)))
      return "baud rate must be 300, 1200, 2400 or 9600: ";
    options.baud = static_cast<int>(number);
  } else if (name == "--samples") {
    if (!parse_number(value, 0, MAX_SIM_SAMPLES, number)) return "samples must be 0 to 4096: ";
    options.samples = static_cast<int>(number);
  } else if (name == "--seed") {
    if (!parse_number(value, 0, MAX_SEED, number)) return "bad seed: ";
    options.seed = static_cast<uint64_t>(number);
  } else if (name == "--xoff-after") {
    if (!parse_number(value, 1, MAX_CHARACTER_COUNT, number)) return "bad character count: ";
    options.faults.xoff_after = static_cast<int>(number);
  } else if (name == "--cut-after" || name == "--vanish-after" || name == "--vanish-receiving") {
    if (!parse_number(value, 1, MAX_CHARACTER_COUNT, number)) return "bad character count: ";
    int FaultOptions::*field = name == "--cut-after"      ? &FaultOptions::cut_after
                               : name == "--vanish-after" ? &FaultOptions::vanish_after
                                                          : &FaultOptions::vanish_receiving;
    options.faults.*field = static_cast<int>(number);
  } else if (name == "--xoff-ms") {
    if (!parse_number(value, 0, MAX_XOFF_MS, number)) return "bad time: ";
    options.faults.xoff_ms = static_cast<int>(number);
  } else if (value.empty()) {
    return "empty path for " + std::string(name);
  } else if (name == "--device") {
    options.device_path = value;
  } else if (name == "--link") {
    options.link_path = value;
  } else if (name == "--log") {
    options.log_path = value;
  } else {
    int n = name.back() - '1';
    options.ref_files[static_cast<std::size_t>(n)] = value;
  }
  return "";
}

constexpr std::string_view VALUE_OPTIONS[] = {
    "--baud", "--samples", "--seed", "--xoff-after", "--xoff-ms", "--cut-after", "--vanish-after", "--vanish-receiving",
    "--link", "--device",  "--log",  "--ref1",       "--ref2",    "--ref3",      "--ref4"};

// The option with a value that `arg` is, with that value; `on_panel` when
// it is one of the front panel's settings.
bool find_value_option(std::string_view arg, int argc, const char* const* argv, int& i, std::string_view& name,
                       std::string_view& value, bool& missing, bool& on_panel) {
  for (std::string_view option : VALUE_OPTIONS)
    if (take_value(arg, option, argc, argv, i, value, missing)) return name = option, true;
  for (std::string_view option : PANEL_OPTIONS)
    if (take_value(arg, option, argc, argv, i, value, missing)) return name = option, on_panel = true;
  return false;
}

}  // namespace

OptionsOutcome parse_options(int argc, const char* const* argv, SimOptions& options, std::string& error) {
  // Alone, as every program of the suite answers it; among other options it
  // is not one of ours.
  if (argc == 2 && std::string_view(argv[1]) == "--version") return OptionsOutcome::Version;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return OptionsOutcome::Help;
    if (arg == "--paced") {
      options.paced = true;
      continue;
    }
    if (arg == "--verbose") {
      options.verbose = true;
      continue;
    }
    if (set_flag(arg, options.faults)) continue;
    std::string_view name;
    std::string_view value;
    bool missing = false;
    bool on_panel = false;
    if (!find_value_option(arg, argc, argv, i, name, value, missing, on_panel)) {
      error = "unknown option: " + std::string(arg);
      return OptionsOutcome::Error;
    }
    if (missing) {
      error = "missing value for " + std::string(name);
      return OptionsOutcome::Error;
    }
    std::string problem = on_panel ? apply_panel_option(name, value, options.panel) : apply_value(name, value, options);
    if (!problem.empty()) {
      error = problem + (problem.back() == ' ' ? std::string(value) : "");
      return OptionsOutcome::Error;
    }
  }
  return OptionsOutcome::Run;
}
