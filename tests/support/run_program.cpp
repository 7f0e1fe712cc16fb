#include "tests/support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

extern char** environ;

#ifndef Q57_BIN_DIR
#define Q57_BIN_DIR "."
#endif

std::string program_path(const std::string& name) { return std::string(Q57_BIN_DIR) + "/" + name; }

namespace {

std::vector<std::string> child_environment(const RunOptions& opts) {
  std::vector<std::pair<std::string, std::string>> settings = {{"UTILCOM1", ""}, {"UTILCOM2", ""}, {"UTILCOM3", ""},
                                                               {"UTILCOM4", ""}, {"UTILLPT1", ""}, {"UTILLPT2", ""}};
  for (const auto& [k, v] : opts.env) {
    bool replaced = false;
    for (auto& s : settings)
      if (s.first == k) s.second = v, replaced = true;
    if (!replaced) settings.emplace_back(k, v);
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string key = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const auto& s : settings) drop = drop || s.first == key;
    for (const auto& u : opts.unset) drop = drop || u == key;
    if (!drop) env.push_back(entry);
  }
  for (const auto& [k, v] : settings) {
    bool unset = false;
    for (const auto& u : opts.unset) unset = unset || u == k;
    if (!unset) env.push_back(k + "=" + v);
  }
  return env;
}

// A bare name is a program of this tree.
std::string executable(const std::string& name) {
  return name.find('/') == std::string::npos ? program_path(name) : name;
}

// In the child: the program, in its directory, with its environment.
[[noreturn]] void become_program(const std::string& path, const std::vector<std::string>& argv,
                                 const std::vector<std::string>& env, const RunOptions& opts) {
  if (!opts.cwd.empty() && chdir(opts.cwd.c_str()) != 0) _exit(127);
  if (opts.user != 0) {
    const gid_t group = static_cast<gid_t>(opts.user);
    if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(static_cast<uid_t>(opts.user)) != 0) _exit(127);
  }
  if (opts.time_limit_s > 0) alarm(opts.time_limit_s);  // kept across execve
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  execve(path.c_str(), args.data(), envp.data());
  _exit(127);
}

}  // namespace

RunResult run_program(const std::vector<std::string>& argv, const RunOptions& opts) {
  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (pipe(out_pipe) || pipe(err_pipe) || pipe(in_pipe)) throw std::runtime_error("pipe failed");
  std::vector<std::string> env = child_environment(opts);
  std::string path = executable(argv.at(0));

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(opts.merged ? out_pipe[1] : err_pipe[1], 2);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], in_pipe[0], in_pipe[1]}) close(fd);
    become_program(path, argv, env, opts);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  close(in_pipe[0]);
  signal(SIGPIPE, SIG_IGN);
  if (!opts.stdin_text.empty()) {
    ssize_t ignored = write(in_pipe[1], opts.stdin_text.data(), opts.stdin_text.size());
    (void)ignored;
  }
  close(in_pipe[1]);

  RunResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_count = 2;
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
        continue;
      }
      (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
      if (opts.merged) result.both.append(buf, static_cast<size_t>(n));
    }
  }
  result.status = wait_program(pid);
  return result;
}

pid_t start_program(const std::vector<std::string>& argv, const RunOptions& opts) {
  std::vector<std::string> env = child_environment(opts);
  std::string path = executable(argv.at(0));
  pid_t pid = fork();
  if (pid != 0) return pid;
  int null_fd = open("/dev/null", O_RDWR);
  for (int fd : {0, 1, 2}) dup2(null_fd, fd);
  if (null_fd > 2) close(null_fd);
  become_program(path, argv, env, opts);
}

int wait_program(pid_t pid) {
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}
