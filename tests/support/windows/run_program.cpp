// Runs a built program on Windows. Its standard streams are files in a
// temporary directory, read once it has ended, so that nothing has to be
// read while it runs; its standard input is a file too.
#include "tests/support/run_program.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>

#include "tests/support/temp_dir.h"
#include "tests/support/windows/run_program_bytes.h"

#ifndef Q57_BIN_DIR
#define Q57_BIN_DIR "."
#endif

std::string program_path(const std::string& name) { return std::string(Q57_BIN_DIR) + "/" + name; }

namespace {

constexpr const char* PROGRAM_EXTENSION = ".exe";
// No test touches a real port of the machine it runs on.
constexpr const char* PORT_VARIABLES[] = {"UTILCOM1", "UTILCOM2", "UTILCOM3", "UTILCOM4", "UTILLPT1", "UTILLPT2"};

bool same_name(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

// The environment block: this process's, less the port variables and what
// the options remove or set, then the port variables (empty unless set) and
// the options' own. Names are compared without regard to case, as Windows
// does.
std::string child_environment(const RunOptions& opts) {
  std::vector<std::pair<std::string, std::string>> settings;
  for (const char* name : PORT_VARIABLES) settings.emplace_back(name, "");
  for (const auto& [k, v] : opts.env) {
    bool replaced = false;
    for (auto& s : settings)
      if (same_name(s.first, k)) s.second = v, replaced = true;
    if (!replaced) settings.emplace_back(k, v);
  }
  auto removed = [&](const std::string& key) {
    for (const auto& u : opts.unset)
      if (same_name(u, key)) return true;
    return false;
  };
  std::string block;
  char* inherited = GetEnvironmentStringsA();
  for (const char* e = inherited; *e; e += std::strlen(e) + 1) {
    std::string entry = e;
    // Names that begin with '=' are the shell's per-drive directories.
    std::string key = entry.substr(0, entry.find('=', 1));
    bool drop = removed(key);
    for (const auto& s : settings) drop = drop || same_name(s.first, key);
    if (!drop) block += entry + '\0';
  }
  FreeEnvironmentStringsA(inherited);
  for (const auto& [k, v] : settings)
    if (!removed(k)) block += k + "=" + v + '\0';
  block += '\0';
  return block;
}

// One argument as the C runtime splits a command line: quoted when it is
// empty or holds blanks or quotes, with the backslashes before a quote
// doubled.
std::string quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

// A program named with a path gets no extension from the system.
std::string program_file(const std::string& name) {
  std::string path = name.find_first_of("/\\") == std::string::npos ? program_path(name) : name;
  std::size_t last = path.find_last_of("/\\");
  if (path.find('.', last == std::string::npos ? 0 : last) == std::string::npos) path += PROGRAM_EXTENSION;
  return path;
}

HANDLE inheritable_file(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE file = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return file;
}

}  // namespace

std::string crlf_as_lf(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
  return text;
}

RunResult run_program_bytes(const std::vector<std::string>& argv, const RunOptions& opts) {
  TempDir streams;
  streams.write("stdin", opts.stdin_text);
  HANDLE in = inheritable_file(streams.file("stdin"), GENERIC_READ, OPEN_EXISTING);
  HANDLE out = inheritable_file(streams.file("stdout"), GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = opts.merged ? out : inheritable_file(streams.file("stderr"), GENERIC_WRITE, CREATE_ALWAYS);

  std::string command_line;
  for (const std::string& arg : argv) {
    if (!command_line.empty()) command_line += ' ';
    command_line += quoted(arg);
  }
  std::string environment = child_environment(opts);
  std::string program = program_file(argv.at(0));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, environment.data(),
                                opts.cwd.empty() ? nullptr : opts.cwd.c_str(), &startup, &process);
  CloseHandle(in);
  CloseHandle(out);
  if (err != out) CloseHandle(err);

  RunResult result;
  if (!started) {
    result.status = 127;  // as a shell reports a program it cannot start
    return result;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  result.status = static_cast<int>(code);
  result.out = streams.read("stdout");
  if (opts.merged)
    result.both = result.out;
  else
    result.err = streams.read("stderr");
  return result;
}

RunResult run_program(const std::vector<std::string>& argv, const RunOptions& opts) {
  RunResult result = run_program_bytes(argv, opts);
  result.out = crlf_as_lf(result.out);
  result.err = crlf_as_lf(result.err);
  result.both = crlf_as_lf(result.both);
  return result;
}
