// The fetch: the query "CURV? " with the location, and the instrument's
// reply written unchanged into the output file once every check has passed.
#include "transfer/pullwave/pullwave.h"

#include "transfer/pullwave/capture_summary.h"

#include <cstring>

#include "driver/errors.h"
#include "platform/process.h"

namespace {

constexpr const char* PULLWAVE_KEY = "PULLWAVE=";
constexpr std::string_view QUERY_HEAD = "CURV? ";
constexpr std::string_view QUERY_END = ";";
constexpr const char* SCOPE_ERROR_MARK = "STA";
constexpr std::string_view INVALID_WARNING = "Warning:  Invalid characters received and rejected\n";

constexpr LinkReports PULLWAVE_REPORTS{
    INVALID_WARNING,
    PortReport::message_exit_1,
    0,
    {"Comm port specified in setup environment variable \"PULLWAVE\": ", " not available\n"},
    {"PULLWAVE: baud rate ", " is not AUTO, 300, 1200, 2400 or 9600"},
};

bool ends_with_semicolon(const ReplyBuffer& reply) {
  const std::size_t length = std::strlen(reply.data());
  return length > 0 && reply[length - 1] == static_cast<char>(CHAR_END);
}

}  // namespace

void pullwave_process_file(const FileJob& job) {
  const int port = link_connect(PULLWAVE_KEY, job.options, PULLWAVE_REPORTS);
  ReplyBuffer reply;
  pull_curve(port, job.location, job.options, ProgressOf::reply, reply);
  note_capture(reply);
  plat::text_write(job.out, reply.data());
}

void pull_curve(int port, const char* location, uint16_t options, ProgressOf shown, ReplyBuffer& reply) {
  // A location name has at most four characters, so the query always fits.
  std::array<char, COMMAND_SIZE> query{};
  std::size_t length = 0;
  for (std::string_view part : {QUERY_HEAD, std::string_view(location), QUERY_END})
    for (char c : part)
      if (length + 1 < query.size()) query[length++] = c;

  const int16_t result = link_exchange(query.data(), reply, port, shown);
  if (result == EXCHANGE_INVALID && (options & OPT_INVALID_WARNING)) plat::out_write(INVALID_WARNING);
  if (std::strstr(reply.data(), SCOPE_ERROR_MARK)) fatal_error(E_SCOPE_ERROR, reply.data());
  // When what came was all rejected characters, the line is garbled (most
  // likely the wrong rate).
  if (reply[0] == '\0' && result == EXCHANGE_INVALID) fatal_error(E_GARBLED, "");
  // A reply ends with its ";": one that stopped short of it (silence, or an
  // instrument that stopped answering mid-way) would pass for a waveform
  // that was fetched whole.
  if (!ends_with_semicolon(reply)) fatal_error(E_INCOMPLETE_REPLY, "");
}
