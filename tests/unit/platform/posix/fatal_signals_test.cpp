// The steps a fatal signal runs first, each in a child process of its own:
// the steps write their letter down a pipe, and the parent reads what ran
// and how the child ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/posix/posix_backend.h"

namespace {

constexpr int SURVIVED = 7;  // the child's exit status when the signal did not end it

int step_pipe = -1;

void note(char letter) {
  ssize_t n = write(step_pipe, &letter, 1);
  (void)n;
}
void step_a() { note('a'); }
void step_b() { note('b'); }

struct ChildEnd {
  int status = -1;  // exit status, or 128 + signal
  std::string steps;
};

// Runs body in a child without core dumps; body either dies or returns.
ChildEnd run_child(void (*body)()) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    step_pipe = fds[1];
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    body();
    _exit(SURVIVED);
  }
  close(fds[1]);
  ChildEnd end;
  int status = 0;
  waitpid(pid, &status, 0);
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  char buffer[16];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) end.steps.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  return end;
}

// Where the signal comes from is up to the case.
int case_signal = 0;

class FatalSignal : public testing::TestWithParam<int> {};

TEST_P(FatalSignal, RunsTheStepsInOrderThenEndsTheProgram) {
  case_signal = GetParam();
  ChildEnd end = run_child([] {
    plat::posix::run_on_fatal_signal(step_a);
    plat::posix::run_on_fatal_signal(step_b);
    kill(getpid(), case_signal);
  });
  EXPECT_EQ(end.status, 128 + GetParam()) << strsignal(GetParam());
  EXPECT_EQ(end.steps, "ab") << strsignal(GetParam());
}

// The ones a program may be sent, and the ones its own faults raise (sent
// here with kill, which a handler cannot tell from a fault by its number).
INSTANTIATE_TEST_SUITE_P(Signals, FatalSignal,
                         testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                                         SIGVTALRM, SIGPROF, SIGXCPU, SIGABRT, SIGSYS, SIGTRAP, SIGPWR, SIGIO,
                                         SIGSTKFLT, SIGILL));

TEST(FatalSignalSteps, ARealFaultRunsThemAndEndsWithTheFault) {
  ChildEnd end = run_child([] {
    // As a program starts: a sanitizer's own handler would take the fault first.
    signal(SIGSEGV, SIG_DFL);
    plat::posix::run_on_fatal_signal(step_a);
    long page = sysconf(_SC_PAGESIZE);
    void* guard = mmap(nullptr, static_cast<std::size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (guard == MAP_FAILED) return;
    note(*static_cast<volatile char*>(guard));
  });
  EXPECT_EQ(end.status, 128 + SIGSEGV);
  EXPECT_EQ(end.steps, "a");
}

TEST(FatalSignalSteps, ARealTimeSignalToo) {
  ChildEnd end = run_child([] {
    plat::posix::run_on_fatal_signal(step_a);
    kill(getpid(), SIGRTMIN + 1);
  });
  EXPECT_EQ(end.status, 128 + SIGRTMIN + 1);
  EXPECT_EQ(end.steps, "a");
}

TEST(FatalSignalSteps, AStepAddedTwiceRunsOnce) {
  ChildEnd end = run_child([] {
    plat::posix::run_on_fatal_signal(step_a);
    plat::posix::run_on_fatal_signal(step_b);
    plat::posix::run_on_fatal_signal(step_a);
    kill(getpid(), SIGTERM);
  });
  EXPECT_EQ(end.status, 128 + SIGTERM);
  EXPECT_EQ(end.steps, "ab");
}

TEST(FatalSignalSteps, ASignalIgnoredBeforeStaysIgnored) {
  ChildEnd end = run_child([] {
    signal(SIGHUP, SIG_IGN);  // as nohup starts a program
    plat::posix::run_on_fatal_signal(step_a);
    kill(getpid(), SIGHUP);
    note('z');
  });
  EXPECT_EQ(end.status, SURVIVED);
  EXPECT_EQ(end.steps, "z");
}

TEST(FatalSignalSteps, AHandlerThatWasThereIsKept) {
  ChildEnd end = run_child([] {
    signal(SIGUSR1, [](int) { note('h'); });
    plat::posix::run_on_fatal_signal(step_a);
    kill(getpid(), SIGUSR1);
  });
  EXPECT_EQ(end.status, SURVIVED);
  EXPECT_EQ(end.steps, "h");
}

}  // namespace
