// One transfer program run as a user runs it: a fresh directory that is its
// current directory, a settings file there (named by UTILSET), and COM1 at
// the simulator's far end. COM2 to COM4 are absent.
#pragma once
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

inline constexpr const char* VERSION_LINE = "Q57 Series waveform utilities  Ver. 2.0\n";
inline constexpr const char* PULL_BANNER = "PULLWAVE - Q57 Series waveform transfer utility\n";
inline constexpr const char* PUSH_BANNER = "PUSHWAVE - Q57 Series waveform transfer utility\n";
inline constexpr const char* PULL_WARNING = "Warning:  Invalid characters received and rejected\n";
inline constexpr const char* PUSH_WARNING = "Warning - Invalid characters received and rejected\n";

// What every run prints first.
std::string pull_heading();
std::string push_heading();

// The handshake at one baud rate as the instrument receives it: DC1 and
// ";", then ";" alone (the drain in between sends nothing).
inline constexpr const char* HANDSHAKE = "\x11;;";

class TransferSession {
 public:
  // `settings`: the whole settings file; nullptr for none at all (UTILSET
  // unset, and no utilset.txt in the directory).
  TransferSession(const SimProcess& sim, const char* settings);

  const TempDir& dir() const { return dir_; }
  // Runs pullwave or pushwave with `args` in the session's directory;
  // extra_env is set on top of the session's own.
  RunResult run(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& extra_env = {}) const;
  // Every later run ends after seconds (see RunOptions::time_limit_s), and
  // runs as that user (RunOptions::user).
  void set_time_limit(unsigned seconds) { time_limit_s_ = seconds; }
  void set_user(unsigned user) { user_ = user; }

 private:
  const SimProcess& sim_;
  bool has_settings_;
  TempDir dir_;
  unsigned time_limit_s_ = 0;
  unsigned user_ = 0;
};

// The built program `name` of this tree.
std::string built_program(const std::string& name);

// A run as a batch file in dir: it sets env, then becomes the program
// (argv[0] a path), on the terminal it was started from; redirect, if
// given, is added to the command line as it stands ("2>err.txt").
std::string write_batch_file(const TempDir& dir, const std::vector<std::string>& argv,
                             const std::vector<std::pair<std::string, std::string>>& env,
                             const std::string& redirect = "");

// text with every "DEVICE" in it replaced by device.
std::string with_device(std::string text, const std::string& device);

// The curve data of a waveform file: everything from its first ":" on.
std::string curve_data(const std::string& wfm);
