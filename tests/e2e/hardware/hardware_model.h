// The hardware model beneath a built program: its script, the environment
// that loads it, and its log read back as events.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

// One line of a device's log: the monotonic clock in microseconds, what
// happened ("tx", "write", "rx", "dtr", "lines", "modem-read", "accept",
// "close", the answers "outq" and "temt" ...) and what follows it on the
// line.
struct ModelEvent {
  long long us;
  std::string what;
  std::string arg;
};

class HardwareModel {
 public:
  // The script and the logs go in dir.
  explicit HardwareModel(const TempDir& dir);
  // A device and the statements that follow it in the script, one a line
  // (see tests/support/hw_model/model_setup.cpp); its log is `name`.log.
  void uart(const std::string& path, const std::string& name, const std::vector<std::string>& statements = {});
  void lpt(const std::string& path, const std::string& name, const std::vector<std::string>& statements = {});
  // LD_PRELOAD and the script, for the program's environment.
  std::vector<std::pair<std::string, std::string>> env() const;
  std::vector<ModelEvent> log(const std::string& name) const;

 private:
  void device(const char* kind, const std::string& path, const std::string& name,
              const std::vector<std::string>& statements);
  const TempDir& dir_;
  std::string script_;
};

// The last event of a UART's log is its end: "close" when the program
// closed the port, "exit" when the port was still open at the program's
// exit, either with "dropped N", the characters that had not left.
//
// The events of one kind, in order.
std::vector<ModelEvent> events_of(const std::vector<ModelEvent>& log, const std::string& what);
// The bytes of the "tx" (or "write", "accept") events, as a text.
std::string bytes_of(const std::vector<ModelEvent>& log, const std::string& what);
// How many of the sent characters left the transmitter after the first XOFF
// the far end sent and before the XON after it; the log must hold both.
void count_sent_while_held(const std::vector<ModelEvent>& log, int& held);
// A paced send of count characters: each handed to the driver ("write")
// only once the one before had left the transmitter ("tx"), every one sent,
// and none left behind when the port was closed.
void expect_paced_send(const std::vector<ModelEvent>& log, std::size_t count);
