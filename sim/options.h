// The simulator's command line.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "sim/command.h"
#include "sim/curve.h"
#include "sim/faults.h"
#include "sim/line.h"
#include "sim/panel.h"

struct SimOptions {
  int baud = DEFAULT_BAUD;
  bool paced = false;
  int samples = DEFAULT_SAMPLES;
  std::string link_path;                         // --link: a symbolic link to the far end
  std::string device_path;                       // --device: a serial device served instead of a pty
  std::string log_path;                          // --log: every received byte appended
  std::array<std::string, REF_COUNT> ref_files;  // --ref1 .. --ref4: preloaded memories
  uint64_t seed = 1;
  bool verbose = false;
  FaultOptions faults;
  FrontPanel panel;  // the channels', time base's, trigger's and acquisition's settings
};

enum class OptionsOutcome { Run, Help, Version, Error };

// Fills `options` from argv; on Error, `error` says what was wrong.
OptionsOutcome parse_options(int argc, const char* const* argv, SimOptions& options, std::string& error);

extern const char* const HELP_TEXT;
