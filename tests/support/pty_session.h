// An interactive program on a pseudo-terminal: keys typed as a user types
// them, and the screen text it writes.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class PtySession {
 public:
  // Starts program in cwd with the environment of the test, less every
  // UTIL... variable, plus env; UTILCOM1..4 and UTILLPT1..2 are empty
  // unless env names them.
  // in_child, if given, runs in the new process just before the program.
  PtySession(const std::string& program, const std::string& cwd,
             const std::vector<std::pair<std::string, std::string>>& env, void (*in_child)() = nullptr);
  // The same for a program with arguments: argv[0] is the program.
  PtySession(const std::vector<std::string>& argv, const std::string& cwd,
             const std::vector<std::pair<std::string, std::string>>& env, void (*in_child)() = nullptr);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Types keys once the program reads the terminal without echo.
  void type(std::string_view keys);
  // Types keys at once, whatever the terminal's modes (to a shell reading
  // lines, say).
  void send(std::string_view keys);
  // Waits until the terminal's local modes have every bit of on and none of
  // off; false when they never do.
  bool wait_for_local_modes(unsigned on, unsigned off);
  // The terminal's modes now (both ends share them).
  termios modes() const;
  // Sends sig to the program.
  void send_signal(int sig);
  // Waits until the screen holds text at least count times; false when it
  // never does (the program ended or stopped writing).
  bool wait_for(std::string_view text, int count = 1);
  // Everything written so far, with the terminal's CR LF line ends as LF.
  std::string screen() const;
  // Waits for the program to end: its exit status, or 128 + signal.
  int wait_exit();
  // The terminal's local modes after the program ended (ECHO, ICANON...).
  unsigned local_modes_after_exit() const { return local_modes_; }

 private:
  bool read_some(int timeout_ms);
  bool wait_until_raw();

  int master_ = -1;
  pid_t pid_ = -1;
  bool raw_seen_ = false;
  std::string raw_screen_;
  unsigned local_modes_ = 0;
  int status_ = -1;
};
