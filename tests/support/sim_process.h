// Starts q57sim for a test and stops it afterwards.
//
//   SimProcess sim({"--baud", "2400"});
//   RunOptions run;
//   run.env = {{"UTILCOM1", sim.far_end()}};
//   ...
//   EXPECT_TRUE(sim.wait_received("CURV REF2:"));
//
// The simulator runs in a temporary directory of its own; it logs every byte
// it receives there (SimProcess passes --log itself, so do not pass one) and
// its error stream goes to a file there too (pass --verbose to see each
// command and reply in error_output()).
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

constexpr int SIM_WAIT_MS = 10000;  // generous: slow machines and sanitizer builds

class SimProcess {
 public:
  // Starts q57sim with `options` and reads the far end's path from its first
  // line. Throws std::runtime_error (with the simulator's error output) when
  // it does not start.
  explicit SimProcess(const std::vector<std::string>& options = {});
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  const std::string& far_end() const { return far_end_; }  // e.g. /dev/pts/4: set UTILCOM1 to it
  const std::string& directory() const { return dir_.path(); }
  std::string log_path() const { return dir_.file(LOG_NAME); }
  pid_t pid() const { return pid_; }

  // Every byte received so far, exactly as received.
  std::string received() const;
  // Waits until the received bytes contain `text` (at least `times` times);
  // false after timeout_ms.
  bool wait_received(std::string_view text, int timeout_ms = SIM_WAIT_MS, int times = 1) const;
  std::string error_output() const;
  bool wait_error_output(std::string_view text, int timeout_ms = SIM_WAIT_MS, int times = 1) const;

  bool running() const { return pid_ > 0; }
  // Sends SIGTERM and waits (SIGKILL if it does not end). Returns the exit
  // status, or 128 + the signal that ended it. Later calls return the same.
  int stop();

 private:
  static constexpr const char* LOG_NAME = "received.log";
  static constexpr const char* ERROR_NAME = "stderr.txt";
  TempDir dir_;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string far_end_;
};

// Path of the built simulator.
std::string sim_program_path();
