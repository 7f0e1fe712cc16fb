// The store: the file's first line, its preamble replaced by "CURV " and the
// target, sent as one command. The reply is only scanned for invalid
// characters.
#include "transfer/pushwave/pushwave.h"

#include <cstring>

#include "driver/errors.h"
#include "platform/process.h"
#include "settings/settings.h"

namespace {

constexpr const char* PUSHWAVE_KEY = "PUSHWAVE=";
constexpr std::size_t LINE_SIZE = REPLY_SIZE;
// The first ":" stands after "CURV " and a three- or four-letter location.
constexpr std::size_t COLON_AFTER_CHANNEL = 8;
constexpr std::size_t COLON_AFTER_REFERENCE = 9;
constexpr std::string_view COMMAND_HEAD = "CURV ";
constexpr std::string_view INVALID_WARNING = "Warning - Invalid characters received and rejected\n";

constexpr LinkReports PUSHWAVE_REPORTS{
    INVALID_WARNING,
    PortReport::fatal_error,
    E_PORT_NOT_PRESENT,
    {"PUSHWAVE: ", ""},
    {"PUSHWAVE: baud rate ", " is not AUTO, 300, 1200, 2400 or 9600"},
};

// The file's first line, its LF included, or up to the end of the file: at
// most LINE_SIZE - 1 characters.
using Line = std::array<char, LINE_SIZE>;

// "CURV ", the target and the line from its first ":" on. The line end is
// not part of the curve, so it is the one thing left off when the command
// would not fit; a longer curve than any the instrument sends is refused.
void build_command(const char* target, std::string_view curve, std::array<char, COMMAND_SIZE>& command) {
  const std::size_t head = COMMAND_HEAD.size() + std::strlen(target);
  if (head + curve.size() > MAX_REPLY && curve.back() == '\n') curve.remove_suffix(1);
  if (head + curve.size() > MAX_REPLY) fatal_error(E_NOT_WAVEFORM, "");
  std::size_t length = 0;
  for (std::string_view part : {COMMAND_HEAD, std::string_view(target), curve})
    for (char c : part) command[length++] = c;
  command[length] = '\0';
}

}  // namespace

void pushwave_process_file(const FileJob& job) {
  const int port = link_connect(PUSHWAVE_KEY, job.options, PUSHWAVE_REPORTS);
  push_curve(port, job.location, job.in, job.options, ProgressOf::command);
}

void push_curve(int port, const char* target, plat::TextFile* in, uint16_t options, ProgressOf shown) {
  Line line;
  plat::text_rewind(in);
  const std::size_t length = read_piece(in, line.data(), line.size());
  const std::size_t at = std::string_view(line.data(), length).find(':');
  if (at != COLON_AFTER_CHANNEL && at != COLON_AFTER_REFERENCE) fatal_error(E_NOT_WAVEFORM, "");

  std::array<char, COMMAND_SIZE> command;
  build_command(target, std::string_view(line.data() + at, length - at), command);

  ReplyBuffer reply;
  if (link_exchange(command.data(), reply, port, shown) == EXCHANGE_INVALID && (options & OPT_INVALID_WARNING))
    plat::out_write(INVALID_WARNING);
}
