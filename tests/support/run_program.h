// Runs a built program as a user would and captures what it printed.
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct RunResult {
  int status = -1;   // exit status, or 128 + signal
  std::string out;   // standard output
  std::string err;   // error stream
  std::string both;  // with RunOptions::merged: both streams through one pipe (2>&1)
};

struct RunOptions {
  std::string cwd;                                       // empty: current directory
  std::vector<std::pair<std::string, std::string>> env;  // set (added to the environment)
  std::vector<std::string> unset;                        // removed from the environment
  std::string stdin_text;                                // fed on standard input
  bool merged = false;                                   // error stream into the standard output's pipe, as 2>&1 does
  // A guard against a run that hangs: after this many seconds the program
  // is ended by SIGALRM (status 128 + 14); 0 for none.
  unsigned time_limit_s = 0;
  // The user the program runs as (the tests run as root: 65534 for an
  // ordinary user); 0 for the tests' own.
  unsigned user = 0;
};

// Path of a program built in this tree ("gridwave" -> .../bin/gridwave).
std::string program_path(const std::string& name);

// argv[0] is a program name or path. Every test run sets UTILCOM1 to
// UTILCOM4 and UTILLPT1, UTILLPT2 to the empty text unless opts.env sets
// them, so no test touches a real port of the machine it runs on.
RunResult run_program(const std::vector<std::string>& argv, const RunOptions& opts = {});

// The same program started and left running, for a test that acts on it
// while it runs (a signal). Its streams go to /dev/null and opts.stdin_text
// and opts.merged are not used. The process id, or -1 when it cannot start.
pid_t start_program(const std::vector<std::string>& argv, const RunOptions& opts = {});
// Waits for a started program: its exit status, or 128 + signal.
int wait_program(pid_t pid);
