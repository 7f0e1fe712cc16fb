#include "tests/support/transfer_session.h"

#include <sys/stat.h>

namespace {

constexpr const char* SETTINGS_NAME = "utilset.txt";

}  // namespace

std::string pull_heading() { return std::string(PULL_BANNER) + VERSION_LINE; }
std::string push_heading() { return std::string(PUSH_BANNER) + VERSION_LINE; }

std::string built_program(const std::string& name) { return std::string(Q57_BIN_DIR) + "/" + name; }

std::string write_batch_file(const TempDir& dir, const std::vector<std::string>& argv,
                             const std::vector<std::pair<std::string, std::string>>& env, const std::string& redirect) {
  std::string text = "#!/bin/sh\n";
  for (const auto& [name, value] : env) text += name + "='" + value + "' ";
  text += "exec";
  for (const auto& a : argv) text += " '" + a + "'";
  if (!redirect.empty()) text += " " + redirect;
  text += "\n";
  dir.write("run.sh", text);
  chmod(dir.file("run.sh").c_str(), 0755);
  return dir.file("run.sh");
}

std::string with_device(std::string text, const std::string& device) {
  const std::string mark = "DEVICE";
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + device.size()))
    text.replace(at, mark.size(), device);
  return text;
}

std::string curve_data(const std::string& wfm) {
  std::size_t colon = wfm.find(':');
  return colon == std::string::npos ? std::string() : wfm.substr(colon);
}

TransferSession::TransferSession(const SimProcess& sim, const char* settings)
    : sim_(sim), has_settings_(settings != nullptr) {
  if (settings) dir_.write(SETTINGS_NAME, settings);
}

RunResult TransferSession::run(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& extra_env) const {
  std::vector<std::string> argv = {built_program(program)};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions options;
  options.cwd = dir_.path();
  options.env = {{"UTILCOM1", sim_.far_end()}};
  // Without a settings file the programs look for utilset.txt in the
  // current directory, where there is none.
  if (has_settings_)
    options.env.emplace_back("UTILSET", dir_.file(SETTINGS_NAME));
  else
    options.unset = {"UTILSET"};
  options.env.insert(options.env.end(), extra_env.begin(), extra_env.end());
  options.time_limit_s = time_limit_s_;
  options.user = user_;
  return run_program(argv, options);
}
