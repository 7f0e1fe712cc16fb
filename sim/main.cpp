// q57sim: a Q57 Series instrument on a pseudo-terminal, for tests and demos.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "driver/help.h"
#include "sim/curve.h"
#include "sim/instrument.h"
#include "sim/options.h"
#include "sim/server.h"

namespace {

constexpr int EXIT_USAGE = 2;
constexpr int EXIT_FAILURE_TO_START = 1;

bool preload_memories(const SimOptions& options, Instrument& instrument, std::string& error) {
  for (int n = 0; n < REF_COUNT; ++n) {
    const std::string& path = options.ref_files[static_cast<std::size_t>(n)];
    if (path.empty()) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = path + ": cannot be read", false;
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string& memory = instrument.memories[static_cast<std::size_t>(n)];
    if (!curve_data_from_file(contents, memory)) return error = path + ": no \":\" in its first line", false;
    if (memory.size() > MAX_STORED_DATA) return error = path + ": longer than a reference memory", false;
  }
  return true;
}

int fail(const std::string& error, int status) {
  std::fprintf(stderr, "q57sim: %s\n", error.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  SimOptions options;
  std::string error;
  switch (parse_options(argc, argv, options, error)) {
    case OptionsOutcome::Help:
      std::fputs(HELP_TEXT, stdout);
      return 0;
    case OptionsOutcome::Version:
      std::fwrite(VERSION_LINE.data(), 1, VERSION_LINE.size(), stdout);
      return 0;
    case OptionsOutcome::Error:
      std::fprintf(stderr, "q57sim: %s (see q57sim --help)\n", error.c_str());
      return EXIT_USAGE;
    case OptionsOutcome::Run:
      break;
  }
  set_verbose(options.verbose);
  Instrument instrument{{}, options.samples, 0, make_rng(options.seed), options.faults, options.panel};
  if (!preload_memories(options, instrument, error)) return fail(error, EXIT_USAGE);

  sigset_t waiting_mask;
  install_stop_signals(waiting_mask);
  ByteLog log;
  if (!open_byte_log(log, options.log_path, error)) return fail(error, EXIT_FAILURE_TO_START);
  Pty pty;
  bool opened = options.device_path.empty() ? open_pty(pty, options.baud, error)
                                            : open_device(pty, options.device_path, options.baud, error);
  if (!opened) return fail(error, EXIT_FAILURE_TO_START);
  if (!options.link_path.empty() && !make_link(options.link_path, pty.far_end, error)) {
    close_pty(pty);
    return fail(error, EXIT_FAILURE_TO_START);
  }
  // Whoever started us reads the path from our first line.
  std::printf("%s\n", pty.far_end.c_str());
  std::fflush(stdout);

  int status = serve(options, instrument, pty, log, waiting_mask);

  if (!options.link_path.empty()) remove_link(options.link_path, pty.far_end);
  close_pty(pty);
  close_byte_log(log);
  return status;
}
