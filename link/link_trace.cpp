// The trace of the line: one record per line of text, each led by the
// milliseconds since the trace began and the port's name; characters that
// go one way in a row share a record.
#include "link/link_trace.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "driver/errors.h"
#include "link/line_text.h"
#include "link/link.h"
#include "platform/abrupt_end.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/serial.h"

namespace {

constexpr std::size_t TRACE_BUFFER_SIZE = 8192;
constexpr std::size_t TRACE_PATH_MAX = 255;
constexpr std::size_t RECORD_MAX = 160;  // longest record but a run of characters
constexpr std::size_t RUN_WIDTH = 64;    // characters shown in one record of a run
constexpr std::size_t PORT_NAME_SIZE = 8;
constexpr char SENT_MARK = '>';
constexpr char RECEIVED_MARK = '<';
constexpr uint16_t FIRST_PRINTABLE = 0x20;
constexpr uint16_t LAST_PRINTABLE = 0x7E;
constexpr char ESCAPE_OPEN = '<';  // itself written as <3C>, so every "<" opens a code

enum class Setup { unread, on, off };

struct Trace {
  Setup setup = Setup::unread;
  std::array<char, TRACE_PATH_MAX + 1> path{};
  std::array<char, TRACE_BUFFER_SIZE> buffer{};
  std::size_t length = 0;
  uint64_t start_ms = 0;
  std::array<char, PORT_NAME_SIZE> port{'-'};  // before any port is named
  char run_mark = 0;                           // direction of the run being written, 0: none
  std::size_t run_count = 0;
  bool failed = false;
};

Trace trace;
// What of the buffer a signal that ends the run writes out: the length,
// set once the bytes it counts are in.
plat::AbruptEndCount pending = 0;

constexpr const char* TRACE_OF_A_FILE_OF_RUN = "UTILTRACE names one of the files of this run";
constexpr const char* TRACE_PATH_TOO_LONG_FORMAT = "UTILTRACE names a path longer than %zu characters";

void record(std::string_view text);

bool on() {
  if (trace.setup == Setup::unread) {
    const char* path = plat::get_env(TRACE_ENV);
    trace.setup = Setup::off;
    if (path && path[0] != '\0') {
      // A trace appended to one of the run's own files would change it:
      // refused before anything is sent, while nothing is changed yet.
      if (names_file_of_run(path)) fatal_file_error(E_OUTPUT_OPEN, path, TRACE_OF_A_FILE_OF_RUN);
      // Cut to fit, it would name another file.
      if (std::strlen(path) > TRACE_PATH_MAX) {
        std::array<char, RECORD_MAX> reason{};
        std::snprintf(reason.data(), reason.size(), TRACE_PATH_TOO_LONG_FORMAT, TRACE_PATH_MAX);
        fatal_file_error(E_OUTPUT_OPEN, path, reason.data());
      }
      std::snprintf(trace.path.data(), trace.path.size(), "%s", path);
      trace.setup = Setup::on;
      trace.start_ms = plat::monotonic_ms();
      plat::append_at_abrupt_end(trace.path.data(), trace.buffer.data(), &pending);
      record("start of run");
    }
  }
  return trace.setup == Setup::on && !trace.failed;
}

// A signal while the piece is being appended loses it rather than write
// it twice. A trace that has come to name a file of the run since it began
// (a link changed, a file renamed onto it) is given up.
void write_out() {
  if (trace.length == 0 || trace.failed) return;
  pending = 0;
  if (names_file_of_run(trace.path.data()) ||
      !plat::append_to_file(trace.path.data(), {trace.buffer.data(), trace.length}))
    trace.failed = true;
  trace.length = 0;
}

void put(std::string_view text) {
  if (trace.length + text.size() > trace.buffer.size()) write_out();
  for (char c : text)
    if (trace.length < trace.buffer.size()) trace.buffer[trace.length++] = c;
  if (!trace.failed) pending = static_cast<std::sig_atomic_t>(trace.length);
}

void end_run() {
  if (trace.run_mark != 0) put("\n");
  trace.run_mark = 0;
  trace.run_count = 0;
}

// The head of a record: time and port.
void begin_record(char mark = 0) {
  end_run();
  std::array<char, RECORD_MAX> head{};
  const unsigned long long ms = plat::monotonic_ms() - trace.start_ms;
  if (mark)
    std::snprintf(head.data(), head.size(), "%7llu %s %c ", ms, trace.port.data(), mark);
  else
    std::snprintf(head.data(), head.size(), "%7llu %s ", ms, trace.port.data());
  put(head.data());
  trace.run_mark = mark;
}

void record(std::string_view text) {
  begin_record();
  put(text);
  put("\n");
}

// One character of a run: printable ones as they are, XON and XOFF by
// name, others as their code in hexadecimal (with the line-status byte
// before it when it came with one).
void run_character(char mark, uint16_t word) {
  if (trace.run_mark != mark || trace.run_count >= RUN_WIDTH) begin_record(mark);
  std::array<char, RECORD_MAX> text{};
  if (word == plat::XON) {
    std::snprintf(text.data(), text.size(), "<XON>");
  } else if (word == plat::XOFF) {
    std::snprintf(text.data(), text.size(), "<XOFF>");
  } else if (word >= FIRST_PRINTABLE && word <= LAST_PRINTABLE && word != ESCAPE_OPEN) {
    text[0] = static_cast<char>(word);
  } else if (word > 0xFF) {
    std::snprintf(text.data(), text.size(), "<%04X>", static_cast<unsigned>(word));
  } else {
    std::snprintf(text.data(), text.size(), "<%02X>", static_cast<unsigned>(word));
  }
  put(text.data());
  ++trace.run_count;
}

}  // namespace

void trace_port(const char* name, const char* device) {
  if (!on()) return;
  end_run();
  std::snprintf(trace.port.data(), trace.port.size(), "%s", name);
  // The device goes in whole, however long its name.
  begin_record();
  put("port ");
  put(device[0] ? device : "(no device)");
  put("\n");
}

void trace_back_to_port(const char* name) {
  if (!on() || std::strcmp(trace.port.data(), name) == 0) return;
  end_run();
  std::snprintf(trace.port.data(), trace.port.size(), "%s", name);
}

void trace_dtr(bool on_now) {
  if (!on()) return;
  record(on_now ? "DTR on" : "DTR off");
}

namespace {

// "line 9600 8N1": the rate ("?" for one without a number), the data bits,
// the parity letter, the stop bits.
void line_record(const char* head, const plat::LineSettings& line) {
  std::array<char, RECORD_MAX> text{};
  if (line.rate == 0)
    std::snprintf(text.data(), text.size(), "%s ? %s", head, frame_text(line).data());
  else
    std::snprintf(text.data(), text.size(), "%s %u %s", head, line.rate, frame_text(line).data());
  record(text.data());
}

}  // namespace

void trace_line_settings(uint8_t init_byte) {
  if (on()) line_record("line", plat::init_line_settings(init_byte));
}

void trace_line_refused(const plat::LineSettings& given) {
  if (on()) line_record("the driver set line", given);
}

void trace_sent(uint8_t ch) {
  if (on()) run_character(SENT_MARK, ch);
}

void trace_received(uint16_t word) {
  if (on()) run_character(RECEIVED_MARK, word);
}

void trace_idle_end(uint32_t passes) {
  if (!on()) return;
  std::array<char, RECORD_MAX> text{};
  std::snprintf(text.data(), text.size(), "idle end after %lu quiet passes", static_cast<unsigned long>(passes));
  record(text.data());
}

void trace_bound_end(uint64_t bound_ms) {
  if (!on()) return;
  std::array<char, RECORD_MAX> text{};
  std::snprintf(text.data(), text.size(), "bound end: no pause within %llu ms",
                static_cast<unsigned long long>(bound_ms));
  record(text.data());
}

void trace_passed_over(const char* what) {
  if (!on()) return;
  begin_record();
  put("passed over by the AUTO search: ");
  put(what);
  put("\n");
}

void trace_event(std::string_view text) {
  if (!on()) return;
  begin_record();
  put(text);
  put("\n");
}

void trace_flush() {
  if (!on()) return;
  end_run();
  write_out();
}

void trace_end(int status) {
  if (!on()) return;
  std::array<char, RECORD_MAX> text{};
  std::snprintf(text.data(), text.size(), "end, exit status %d", status);
  trace_event(text.data());
  trace_flush();
}

bool trace_failed() { return trace.failed; }

bool trace_names_port(const char* device) {
  if (!on() || !plat::same_file(trace.path.data(), device)) return false;
  // Refused, not failed: the run ends on the refusal, with no other word.
  pending = 0;
  trace.setup = Setup::off;
  return true;
}

void trace_reset() {
  pending = 0;
  trace = Trace{};
}
